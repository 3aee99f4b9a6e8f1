// Where the refresh lock file lives and how long a refresh waits for it, and what the cloud
// commands answer in a build without cloud settings; none of it needs the identity provider.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <string>

#include "cloud/backup/backup_client.h"
#include "cloud/signin/signin.h"
#include "test_support.h"

namespace fv::cloud {
namespace {

using Clock = std::chrono::steady_clock;

// Sets or unsets environment variables for one scope.
class Environment {
  public:
    // A null `value` unsets the variable, which is different from setting it to an empty string.
    void set(const char* name, const char* value) {
        // Only the first change of a name saves its value. A second set in the same scope would
        // otherwise record the test's own value as the one to restore.
        if (!m_saved.contains(name)) {
            const char* was = std::getenv(name);
            // Copied into a string, because the pointer from getenv may no longer be valid once
            // setenv changes the variable.
            m_saved[name] = was ? std::optional<std::string>(was) : std::nullopt;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~Environment() {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    // The value of each changed variable before this scope; nullopt means it was not set, so the
    // destructor unsets it again.
    std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(RefreshLockTest, the_lock_file_lives_in_a_folder_of_this_user_and_never_in_the_shared_temporary_folder) {
    // A null field leaves that variable unset for the case, while "" sets it to an empty value;
    // both must lead to the next choice.
    struct Case {
        const char* runtime;
        const char* cache;
        const char* home;
        std::string expected;
    };
    // The order of choice is runtime folder, cache folder, then .cache under the home folder. The
    // runtime folder takes the file directly, while the other two get a folvane-docs subfolder. In
    // the fourth row "run/user" is relative and the cache is empty, so /home/ana decides.
    const Case cases[] = {
        {"/run/user/1000", "/c", "/h", "/run/user/1000/folvane-docs-refresh.lock"},
        {nullptr, "/home/ana/.cache2", "/h", "/home/ana/.cache2/folvane-docs/folvane-docs-refresh.lock"},
        {nullptr, nullptr, "/home/ana", "/home/ana/.cache/folvane-docs/folvane-docs-refresh.lock"},
        // Relative values are ignored, as the XDG base directories ask.
        {"run/user", "", "/home/ana", "/home/ana/.cache/folvane-docs/folvane-docs-refresh.lock"},
        {"", "cache", "/home/ana", "/home/ana/.cache/folvane-docs/folvane-docs-refresh.lock"},
    };
    for (const auto& c : cases) {
        // Made anew in each round, so every case starts from the environment the test process had.
        Environment env;
        env.set("XDG_RUNTIME_DIR", c.runtime);
        env.set("XDG_CACHE_HOME", c.cache);
        env.set("HOME", c.home);
        // With TMPDIR set, a path built from the temporary folder would begin with /tmp and miss
        // the expected value.
        env.set("TMPDIR", "/tmp");
        EXPECT_EQ(RefreshFileLock::default_path().string(), c.expected) << (c.runtime ? c.runtime : "(unset)");
    }
}

TEST(RefreshLockTest, the_lock_is_taken_in_a_folder_made_for_it_and_the_file_is_never_written) {
    test::TempDir dir;
    auto path = dir / "cache/folvane-docs/folvane-docs-refresh.lock";
    // Neither cache nor folvane-docs exists yet in the scratch folder, so acquire has to create
    // both.
    auto lock = RefreshFileLock::acquire(path, Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(lock) << lock.error();
    // Two separate checks: the result carries no error, and the value inside it really holds a
    // lock. The inner one can be empty on success, as when the file can't be opened.
    ASSERT_TRUE(*lock);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    // Held: another open file description can't have it until this one goes.
    int other = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    // Dropping the inner lock must release the flock, which the same descriptor can then take at
    // once.
    lock->reset();
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

TEST(RefreshLockTest, a_lock_held_for_ever_by_another_holder_ends_the_wait_at_the_deadline) {
    test::TempDir dir;
    auto path = dir / "folvane-docs-refresh.lock";
    int held = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Waits on a thread of its own so that the test can tell a wait that overruns its 300 ms
    // deadline from one that ends.
    auto waited = std::async(std::launch::async, [&] {
        return RefreshFileLock::acquire(path, Clock::now() + std::chrono::milliseconds(300));
    });
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the wait never ended";
    auto lock = waited.get();
    ASSERT_FALSE(lock);
    // Running out of time is an error of its own, unlike a file that can't be opened, which gives
    // success without a lock.
    EXPECT_EQ(lock.error(), kRefreshBusy);
    ::close(held);
}

TEST(RefreshLockTest, a_lock_file_that_cannot_be_opened_lets_the_refresh_go_on_without_it) {
    test::TempDir dir;
    test::write_text(dir / "file", "x");
    // "file" is a regular file, so no folder can be made there and nothing can be opened beneath
    // it.
    auto lock = RefreshFileLock::acquire(dir / "file/inside.lock", Clock::now() + std::chrono::seconds(1));
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_FALSE(*lock);
    // An empty path means there is no place for a lock file, and is handled like one that can't be
    // opened.
    auto none = RefreshFileLock::acquire({}, Clock::now() + std::chrono::seconds(1));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

// Any call fails the test: a build without settings has no business with the keyring.
struct UntouchableStore : CredentialStore {
    Result<std::optional<std::string>> read(const std::string&) override {
        // ADD_FAILURE records the failure but does not return, so an error still has to be handed
        // back to the caller.
        ADD_FAILURE() << "the keyring was read";
        return fail("keyring read");
    }
    Status write(const std::string&, const std::string&) override {
        ADD_FAILURE() << "the keyring was written";
        return fail("keyring written");
    }
    Status remove(const std::string&) override {
        ADD_FAILURE() << "the keyring was changed";
        return fail("keyring changed");
    }
};

// Fails the test when a sign-in without settings gets as far as opening a browser.
struct NoBrowser : Browser {
    Status open(const std::string&) override {
        ADD_FAILURE() << "a browser was opened";
        return fail("no browser");
    }
};

TEST(CloudWithoutSettingsTest, every_cloud_operation_says_so_without_touching_the_keyring) {
    UntouchableStore store;
    Vault vault(store);
    NoBrowser browser;
    // A default-constructed CloudConfig stands for a build without settings; the vault and browser
    // are present but must stay unused.
    SignIn signin(CloudConfig{}, vault, browser);
    BackupClient backups(signin);
    test::TempDir dir;

    auto account = signin.account();
    ASSERT_FALSE(account);
    EXPECT_EQ(account.error(), kNotConfigured);
    auto login = signin.login();
    ASSERT_FALSE(login);
    EXPECT_EQ(login.error(), kNotConfigured);
    auto token = signin.access_token_str();
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error(), kNotConfigured);

    auto list = backups.list_backups();
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error(), kNotConfigured);
    auto backup = backups.backup(dir.path());
    ASSERT_FALSE(backup);
    EXPECT_EQ(backup.error(), kNotConfigured);
    // No blob "a.zip" exists, yet the answer is kNotConfigured: the settings are checked before
    // anything is looked up.
    auto restore = backups.restore("a.zip", dir.path());
    ASSERT_FALSE(restore);
    EXPECT_EQ(restore.error(), kNotConfigured);
    auto deleted = backups.delete_backup("a.zip");
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error(), kNotConfigured);
    // The refused backup and restore must not leave partial files behind either.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace fv::cloud
