// The vault on a real Secret Service (a private keyring per run, see tests/cloud/with-keyring.sh).

#include "cloud/vault/vault.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cloud_test_support.h"

namespace fv::cloud {
namespace {

using test::CountingStore;

// Every test starts from a keyring without the vault item and a vault that has read nothing yet.
class VaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body is then not run, so no test meets the
        // null m_real and m_store.
        if (!test::secret_service_running()) GTEST_SKIP() << "needs a private Secret Service (with-keyring.sh)";
        m_real = make_platform_store("Folvane Docs test");
        ASSERT_TRUE(m_real->remove(kVaultAccount));
        m_store = std::make_unique<CountingStore>(*m_real);
    }
    // Reads through m_real, past the counting wrapper, so a check on the stored text changes no
    // counts. A read error fails the test at the EXPECT and then comes back as nullopt, the same
    // value as a missing item.
    std::optional<std::string> stored_text() {
        auto text = m_real->read(kVaultAccount);
        EXPECT_TRUE(text) << text.error();
        return text ? *text : std::nullopt;
    }

    std::unique_ptr<CredentialStore> m_real;
    std::unique_ptr<CountingStore> m_store;
};

TEST_F(VaultTest, a_missing_item_reads_as_absent_once_and_is_never_written) {
    Vault vault(*m_store);
    auto first = vault.load_secret("refresh_token");
    ASSERT_TRUE(first) << first.error();
    EXPECT_FALSE(*first);
    auto second = vault.load_secret("account");
    ASSERT_TRUE(second) << second.error();
    EXPECT_FALSE(*second);
    // Two different names were asked for with one read, so the vault remembers that the whole item
    // is absent, not just one name.
    EXPECT_EQ(m_store->reads, 1);
    EXPECT_EQ(m_store->writes + m_store->removes, 0);
    EXPECT_FALSE(stored_text());
}

TEST_F(VaultTest, stored_text_that_is_not_an_object_of_strings_reads_as_empty_and_is_replaced_by_the_next_write) {
    // The fourth text starts with a valid object, yet what follows makes the whole text count as
    // empty: after the write below, "a" is gone too.
    const char* cases[] = {"not json", "[\"a\"]", "{\"refresh_token\":5}", "{\"a\":\"b\"} trailing", ""};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(m_real->write(kVaultAccount, text));
        // A vault keeps its first read, so each text needs a vault of its own; a shared one would
        // go on answering from the first case.
        CountingStore counting(*m_real);
        Vault vault(counting);
        auto secret = vault.load_secret("refresh_token");
        ASSERT_TRUE(secret) << secret.error();
        EXPECT_FALSE(*secret);
        ASSERT_TRUE(vault.store_secret("refresh_token", "rt-1"));
        EXPECT_EQ(stored_text(), R"({"refresh_token":"rt-1"})");
    }
}

TEST_F(VaultTest, removing_the_only_secret_leaves_no_item) {
    Vault vault(*m_store);
    ASSERT_TRUE(vault.store_secret("refresh_token", "rt"));
    EXPECT_EQ(stored_text(), R"({"refresh_token":"rt"})");
    ASSERT_TRUE(vault.delete_secret("refresh_token"));
    // The last secret takes the item with it: nullopt here, not a stored "{}".
    EXPECT_FALSE(stored_text());
    auto after = vault.load_map();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->empty());
}

TEST_F(VaultTest, deleting_a_name_that_is_not_there_writes_nothing) {
    ASSERT_TRUE(m_real->write(kVaultAccount, R"({"account":"x"})"));
    Vault vault(*m_store);
    // The first read of a filled vault writes once by itself, so it is done before the count is
    // taken; the comparison below then measures the delete alone.
    ASSERT_TRUE(vault.load_map());
    int writes_after_first_read = m_store->writes + m_store->removes;
    ASSERT_TRUE(vault.delete_secret("refresh_token"));
    EXPECT_EQ(m_store->writes + m_store->removes, writes_after_first_read);
    EXPECT_EQ(stored_text(), R"({"account":"x"})");
}

TEST_F(VaultTest, the_first_read_of_a_filled_vault_rewrites_the_same_content_once) {
    // Stored with b before a, so the rewrite can be told from the text put here.
    ASSERT_TRUE(m_real->write(kVaultAccount, R"({"b":"2","a":"1"})"));
    Vault vault(*m_store);
    auto map = vault.load_map();
    ASSERT_TRUE(map);
    EXPECT_EQ(*map, (SecretMap{{"a", "1"}, {"b", "2"}}));
    ASSERT_TRUE(vault.load_map());
    ASSERT_TRUE(vault.load_secret("a"));
    EXPECT_EQ(m_store->reads, 1);
    EXPECT_EQ(m_store->writes, 1);
    EXPECT_EQ(m_store->removes, 0);
    // Rewritten compact and in byte order of the names.
    EXPECT_EQ(stored_text(), R"({"a":"1","b":"2"})");
}

TEST_F(VaultTest, names_and_values_keep_every_character) {
    Vault vault(*m_store);
    // "Z" is 0x5A and sorts before "a" at 0x61. The quote, backslash, newline and tab have to be
    // escaped in JSON and come back unescaped.
    SecretMap odd = {{"Z", "upper sorts first"}, {"a\"b", "quote \" and \\ backslash"}, {"ü", "ümlaut\n\ttab"}};
    for (const auto& [name, value] : odd) ASSERT_TRUE(vault.store_secret(name, value));
    // A second vault has no cache from the writer, so its map comes from the stored text.
    Vault fresh(*m_real);
    auto map = fresh.load_map();
    ASSERT_TRUE(map);
    EXPECT_EQ(*map, odd);
    EXPECT_EQ(stored_text()->front(), '{');
    EXPECT_EQ(stored_text()->find(": "), std::string::npos);
}

TEST_F(VaultTest, changes_from_two_threads_at_once_are_all_kept) {
    Vault vault(*m_store);
    constexpr int kThreads = 4;
    constexpr int kEach = 6;
    auto writer = [&](const std::string& prefix) {
        for (int i = 0; i < kEach; ++i) {
            // The prefix differs per thread, so 4 threads with 6 names each make 24 distinct
            // secrets. They all share one item: two overlapping changes that start from the same
            // map would lose one, and the final size would fall below 24.
            EXPECT_TRUE(vault.store_secret(prefix + std::to_string(i), "v"));
            std::this_thread::yield();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(writer, "thread" + std::to_string(t) + "-");
    for (auto& thread : threads) thread.join();
    Vault fresh(*m_real);
    auto map = fresh.load_map();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->size(), size_t{kThreads} * kEach);
}

TEST_F(VaultTest, a_failed_write_keeps_the_stored_secrets_and_the_cache) {
    ASSERT_TRUE(m_real->write(kVaultAccount, R"({"refresh_token":"old"})"));
    Vault vault(*m_store);
    // Fills the cache with "old" and gets the first read's own write done while writes still
    // succeed.
    ASSERT_TRUE(vault.load_map());
    m_store->fail_writes = "store refused";
    auto stored = vault.store_secret("refresh_token", "new");
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error(), "store refused");
    // The cache may change only once the store has taken the write; otherwise this would answer
    // "new" while the keyring still holds "old".
    EXPECT_EQ(vault.load_secret("refresh_token").value(), "old");
    EXPECT_EQ(stored_text(), R"({"refresh_token":"old"})");
}

// A collection locked behind the vault's back (the screen locker, or the user) must never look
// like a signed-out vault: every read reports it until the keyring is open again.
class LockedKeyringTest : public VaultTest {
  protected:
    void lock_default_collection(bool lock) {
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
        ASSERT_EQ(error, nullptr) << error->message;
        SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE, nullptr, &error);
        ASSERT_EQ(error, nullptr) << error->message;
        GList* objects = g_list_append(nullptr, collection);
        if (lock) {
            secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
        } else {
            secret_service_unlock_sync(service, objects, nullptr, nullptr, &error);
        }
        // The list holds no references of its own, so collection and service are released
        // separately. The lock result is checked after that, so a failed call releases them too.
        g_list_free(objects);
        g_object_unref(collection);
        g_object_unref(service);
        ASSERT_EQ(error, nullptr) << error->message;
    }
};

TEST_F(LockedKeyringTest, a_locked_keyring_is_an_error_on_every_access_and_leaves_the_item_alone) {
    // Has to be written before the lock, since a locked collection refuses new items.
    ASSERT_TRUE(m_real->write(kVaultAccount, R"({"account":"{}","refresh_token":"rt"})"));
    lock_default_collection(true);
    Vault vault(*m_store);
    for (int round = 0; round < 2; ++round) {
        auto secret = vault.load_secret("refresh_token");
        ASSERT_FALSE(secret);
        EXPECT_EQ(secret.error(), kStoreLocked);
    }
    EXPECT_EQ(m_store->reads, 2);  // each read asks the store again: unlocking brings the sign-in back
    auto store = vault.store_secret("refresh_token", "new");
    ASSERT_FALSE(store);
    EXPECT_FALSE(vault.delete_secret("refresh_token"));
    // Emptying the vault while locked must not pass for success either.
    auto removed = m_real->remove(kVaultAccount);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), kStoreLocked);
    auto written = m_real->write(kVaultAccount, "{}");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Cannot create an item in a locked collection");
}

// No Secret Service on the bus at all (with-keyring.sh --none).
TEST(VaultWithoutServiceTest, the_first_read_reports_the_store_text_and_later_reads_are_empty_without_asking) {
    // Uses no fixture, because VaultTest::SetUp would skip the very runs this needs.
    if (!test::secret_service_absent()) GTEST_SKIP() << "needs a dead session bus (with-keyring.sh --none)";
    auto real = make_platform_store("Folvane Docs test");
    CountingStore store(*real);
    Vault vault(store);
    auto first = vault.load_secret("refresh_token");
    ASSERT_FALSE(first);
    EXPECT_FALSE(first.error().empty());
    EXPECT_EQ(first.error().find('\n'), std::string::npos);
    auto second = vault.load_secret("refresh_token");
    // A missing service is reported once and then counts as an empty vault, unlike a locked
    // keyring, whose error is repeated on each read.
    ASSERT_TRUE(second) << second.error();
    EXPECT_FALSE(*second);
    EXPECT_EQ(store.reads, 1);
    // Writing still goes to the store and reports its failure.
    auto stored = vault.store_secret("refresh_token", "rt");
    ASSERT_FALSE(stored);
}

}  // namespace
}  // namespace fv::cloud
