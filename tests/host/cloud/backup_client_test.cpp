// The backup client against the loopback lab: the provider for tokens, the blob storage emulator
// for the archives and the backup service fixture in between.

#include "cloud/backup/backup_client.h"

#include <gtest/gtest.h>

#include <regex>

#include "cloud/archive/archive.h"
#include "cloud_lab.h"
#include "cloud_test_support.h"
#include "commands/commands.generated.h"
#include "test_support.h"
#include "workspace/history_store.h"

namespace fv::cloud {
namespace {

using test::CloudLab;
using test::PlayedBrowser;

// Maps each file's path relative to the root to its whole contents, so trees in different places
// compare with ==. Folders are not recorded, so an empty one makes no difference.
std::map<std::string, std::string> read_tree(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            tree[std::filesystem::relative(entry.path(), root).string()] = test::read_text(entry.path());
        }
    }
    return tree;
}

// Everything left in the temporary folder, relative to it.
std::vector<std::string> leftovers(const std::filesystem::path& tmp) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp)) {
        // SetUp puts the sign-in lock in this same folder, and it is no leftover of a backup.
        // Folders are not counted either, only the files in them.
        if (entry.is_regular_file() && entry.path().filename() != "folvane-docs-refresh.lock") {
            names.push_back(std::filesystem::relative(entry.path(), tmp).string());
        }
    }
    return names;
}

// Gives each test a signed-out client and a small workspace with a manifest, a page, an asset and
// an index file. Tests that need an account call sign_in themselves. Those that count backups call
// delete_all first, so that the count starts from none.
class BackupClientTest : public test::LabSuite {
  protected:
    void SetUp() override {
        if (!lab_ready()) GTEST_SKIP() << m_skip;
        // Temporary archives land in a folder of the test's own.
        std::filesystem::create_directories(m_temp / "tmp");
        const char* old = std::getenv("TMPDIR");
        // Copied before setenv, which may invalidate the pointer from getenv. The optional keeps
        // "not set" apart from "set to nothing".
        m_old_tmpdir = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", (m_temp / "tmp").c_str(), 1);
        m_store = make_platform_store("Folvane Docs test");
        // The store is opened under a fixed name, so tokens from an earlier test could still be in
        // it; without this a test might start signed in.
        ASSERT_TRUE(m_store->remove(kVaultAccount));
        m_vault = std::make_unique<Vault>(*m_store);
        m_signin = std::make_unique<SignIn>(s_lab->config(), *m_vault, m_browser);
        m_signin->set_lock_path(m_temp / "tmp/folvane-docs-refresh.lock");
        m_client = std::make_unique<BackupClient>(*m_signin);

        m_workspace = m_temp / "Notes";
        std::filesystem::create_directories(m_workspace / "pages");
        std::filesystem::create_directories(m_workspace / "assets");
        test::write_text(m_workspace / "manifest.json", R"({"version":1,"pages":[]})");
        test::write_text(m_workspace / "pages/p-1.json", "[{\"type\":\"paragraph\"}]");
        // Random bytes hardly compress, so an archive with this asset stays above 200,000 bytes,
        // which the listing test relies on.
        test::write_text(m_workspace / "assets/cover.png", test::random_bytes(200'000));
        test::write_text(m_workspace / ".fvindex.db", "index");
        std::filesystem::create_directories(m_temp / "restored");
    }
    // The environment belongs to the whole process, so a TMPDIR left in place would send later
    // code to a folder of this test.
    void TearDown() override {
        if (m_old_tmpdir) {
            setenv("TMPDIR", m_old_tmpdir->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    void sign_in() {
        auto account = m_signin->login(RedirectTiming{std::chrono::seconds(60)});
        ASSERT_TRUE(account) << account.error();
    }

    // An ASSERT needs a function that returns void, so a failure is recorded with EXPECT and the
    // caller gets an empty list, never the value of a failed result.
    std::vector<CloudBackup> list() {
        auto backups = m_client->list_backups();
        EXPECT_TRUE(backups) << backups.error();
        return backups ? *backups : std::vector<CloudBackup>{};
    }

    void delete_all() {
        // The list is fetched once, before the first deletion, so deleting does not disturb the
        // loop.
        for (const auto& backup : list()) ASSERT_TRUE(m_client->delete_backup(backup.name));
    }

    test::TempDir m_temp;
    std::optional<std::string> m_old_tmpdir;
    PlayedBrowser m_browser;
    // Each of these is built on the one before: store, vault, sign-in, client. Members are
    // destroyed in reverse order, so keep this order when adding one.
    std::unique_ptr<CredentialStore> m_store;
    std::unique_ptr<Vault> m_vault;
    std::unique_ptr<SignIn> m_signin;
    std::unique_ptr<BackupClient> m_client;
    std::filesystem::path m_workspace;
};

TEST_F(BackupClientTest, a_backup_can_be_listed_restored_and_deleted) {
    sign_in();
    delete_all();
    auto blob = m_client->backup(m_workspace);
    ASSERT_TRUE(blob) << blob.error();
    // Only the start is fixed by the workspace folder's name; what follows the dash is left open.
    EXPECT_EQ(blob->rfind("Notes-", 0), 0u) << *blob;
    EXPECT_NE(s_lab->announced_uploads().find("\"Notes\""), std::string::npos);
    EXPECT_TRUE(leftovers(m_temp / "tmp").empty());

    auto backups = list();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].name, *blob);
    EXPECT_GT(backups[0].size, 200'000u);
    EXPECT_FALSE(backups[0].last_modified.empty());

    auto restored = m_client->restore(*blob, m_temp / "restored");
    ASSERT_TRUE(restored) << restored.error();
    // The restored folder is the blob's name without the four characters of ".zip", so
    // "Notes-1.zip" would give "Notes-1".
    EXPECT_EQ(std::filesystem::path(*restored).filename().string(), blob->substr(0, blob->size() - 4));
    auto expected = read_tree(m_workspace);
    expected.erase(".fvindex.db");  // the index is never archived
    EXPECT_EQ(read_tree(*restored), expected);
    EXPECT_TRUE(leftovers(m_temp / "tmp").empty());

    ASSERT_TRUE(m_client->delete_backup(*blob));
    EXPECT_TRUE(list().empty());
    // With the blob deleted, the restore ends at the service, and the error carries its status.
    auto gone = m_client->restore(*blob, m_temp / "restored");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "backup service: HTTP 404 Not Found");
}

TEST_F(BackupClientTest, a_backup_carries_the_page_history_only_when_asked) {
    sign_in();
    delete_all();
    {
        // The store lives only in this block, so it is gone before the first backup reads the
        // workspace.
        auto history = workspace::HistoryStore::open(m_workspace);
        ASSERT_TRUE(history) << history.error();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(history->add({"p-1", {"[" + std::to_string(i) + "]"}, "t", "{}", i, "edit", std::nullopt}));
    }
    // Both cases back up the same workspace, which does have a history; only the flag differs. The
    // file must be absent in the first case and present in the second.
    struct Case {
        bool include;
        bool restored;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.include ? "with history" : "without history");
        auto blob = m_client->backup(m_workspace, {c.include});
        ASSERT_TRUE(blob) << blob.error();
        EXPECT_TRUE(leftovers(m_temp / "tmp").empty()) << "neither the archive nor the history's copy stays";
        auto restored = m_client->restore(*blob, m_temp / "restored");
        ASSERT_TRUE(restored) << restored.error();
        const auto history_file = std::filesystem::path(*restored) / workspace::kHistoryFileName;
        ASSERT_EQ(std::filesystem::exists(history_file), c.restored);
        if (c.restored) {
            auto history = workspace::HistoryStore::open(*restored);
            ASSERT_TRUE(history) << history.error();
            // Opening the copy and finding all three versions shows a usable store, where the
            // file's presence alone would not.
            EXPECT_EQ(history->usage()->versions, 3);
        }
        ASSERT_TRUE(m_client->delete_backup(*blob));
    }
}

TEST_F(BackupClientTest, a_blob_named_with_folders_and_doubled_extensions_restores_under_its_last_name) {
    sign_in();
    // Makes the service hand out this blob name in place of one made from the workspace's name.
    s_lab->service_control(R"({"route":"upload-url","name":"a/b/Report.zip.zip"})");
    auto blob = m_client->backup(m_workspace);
    ASSERT_TRUE(blob) << blob.error();
    EXPECT_EQ(*blob, "a/b/Report.zip.zip");
    // Taking the name beforehand forces a numbered one. The folders "a/b/" fall away,
    // "Report.zip.zip" becomes "Report.zip" and then "Report", and as that exists the result is
    // "Report-1".
    std::filesystem::create_directories(m_temp / "restored/Report");
    auto restored = m_client->restore(*blob, m_temp / "restored");
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(std::filesystem::path(*restored), m_temp / "restored/Report-1");
    ASSERT_TRUE(m_client->delete_backup(*blob));
}

TEST_F(BackupClientTest, an_upload_answer_without_a_blob_name_still_uploads_and_answers_empty) {
    sign_in();
    delete_all();
    s_lab->service_control(R"({"route":"upload-url","omit":["blobName"]})");
    auto blob = m_client->backup(m_workspace);
    ASSERT_TRUE(blob) << blob.error();
    // The upload itself needs only the URL, so a missing name is no error and comes back as empty
    // text.
    EXPECT_EQ(*blob, "");
    EXPECT_EQ(list().size(), 1u);
    // Without a name from the backup the blob can't be deleted directly, so it is found through
    // the list.
    delete_all();
}

TEST_F(BackupClientTest, list_answers_of_unexpected_shapes_give_empty_values) {
    sign_in();
    struct Case {
        const char* what;
        std::string body;
        std::string expected;  // as the interface receives it
    };
    // A "backups" value that is no array gives an empty list, while a bad element still gives an
    // entry with empty values. A size must be a whole number of at least 0: both -1 and 1.5 become
    // 0, not 1. The size 4294967296000 does not fit in 32 bits, so it also shows that large sizes
    // are not cut.
    const Case cases[] = {
        {"backups is a string", R"({"backups":"none"})", "[]"},
        {"no backups member", R"({"items":[]})", "[]"},
        {"the answer is an array", R"([{"name":"x"}])", "[]"},
        {"members of other types", R"({"backups":[{"name":5,"size":-1}]})",
         R"([{"name":"","size":0,"lastModified":""}])"},
        {"fractional size, element not an object", R"({"backups":[{"name":"a","size":1.5,"lastModified":"t"},7]})",
         R"([{"name":"a","size":0,"lastModified":"t"},{"name":"","size":0,"lastModified":""}])"},
        {"service order kept, extra members ignored",
         R"({"backups":[{"name":"z","size":4294967296000,"x":1},{"lastModified":"2026-01-01T00:00:00Z","name":"a","size":3}]})",
         R"([{"name":"z","size":4294967296000,"lastModified":""},{"name":"a","size":3,"lastModified":"2026-01-01T00:00:00Z"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s_lab->next_service_answer("list", 200, c.body);
        auto backups = m_client->list_backups();
        ASSERT_TRUE(backups) << backups.error();
        // Comparing the JSON text checks the order of entries and the member names along with the
        // values.
        EXPECT_EQ(commands::records::cloud_backups_json(*backups), c.expected);
    }
}

TEST_F(BackupClientTest, service_failures_end_each_command_with_their_own_text) {
    sign_in();
    struct Case {
        const char* what;
        std::string route;
        int status;
        std::string body;
        std::function<Status(BackupClient&)> run;
        std::string expected;  // empty: any one-line text
    };
    // These wrappers drop the value and keep only the error, so commands with different results
    // fit in one table.
    auto do_backup = [this](BackupClient& client) -> Status {
        auto r = client.backup(m_workspace);
        return r ? Status{} : fail(r.error());
    };
    auto do_restore = [this](BackupClient& client) -> Status {
        auto r = client.restore("x.zip", m_temp / "restored");
        return r ? Status{} : fail(r.error());
    };
    auto do_list = [](BackupClient& client) -> Status {
        auto r = client.list_backups();
        return r ? Status{} : fail(r.error());
    };
    auto do_delete = [](BackupClient& client) { return client.delete_backup("x.zip"); };
    // The route says which request gets the prepared answer. A refusal is reported by its status
    // alone: the "quota" and "busy" in the bodies do not appear in the expected texts. A missing
    // upload URL and one that is the number 5 end in the same message.
    const Case cases[] = {
        {"list refused", "list", 500, "", do_list, "backup service: HTTP 500 Internal Server Error"},
        {"list answer not JSON", "list", 200, "", do_list, ""},
        {"upload url refused", "upload-url", 403, R"({"error":"quota"})", do_backup,
         "backup service: HTTP 403 Forbidden"},
        {"upload answer without an upload url", "upload-url", 200, R"({"blobName":"x.zip"})", do_backup,
         "no upload url"},
        {"upload url of another type", "upload-url", 200, R"({"uploadUrl":5})", do_backup, "no upload url"},
        {"download answer without a download url", "download-url", 200, R"({})", do_restore, "no download url"},
        {"delete answered 204 with no body", "delete", 204, "", do_delete, ""},
        {"delete refused", "delete", 409, R"({"error":"busy"})", do_delete, "backup service: HTTP 409 Conflict"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s_lab->next_service_answer(c.route, c.status, c.body);
        auto outcome = c.run(*m_client);
        ASSERT_FALSE(outcome);
        if (!c.expected.empty()) {
            EXPECT_EQ(outcome.error(), c.expected);
        }
        EXPECT_FALSE(outcome.error().empty());
        // Holds for every case, also those whose exact text is left open.
        EXPECT_EQ(outcome.error().find('\n'), std::string::npos);
    }
}

TEST_F(BackupClientTest, the_temporary_archive_stays_until_the_blob_store_has_answered) {
    sign_in();
    std::filesystem::path tmp = m_temp / "tmp";
    // The service gives no URL: the archive made for it stays, named by the rule.
    s_lab->next_service_answer("upload-url", 200, R"({})");
    auto refused = m_client->backup(m_workspace);
    ASSERT_FALSE(refused);
    auto left = leftovers(tmp);
    ASSERT_EQ(left.size(), 1u);
    // The archive sits in a folder of its own, and both names have a random part. Process 4711
    // might leave folvane-backup-aB3dE9/folvane-backup-4711-x_Y-12ab.zip.
    std::regex rule("folvane-backup-[A-Za-z0-9]{6}/folvane-backup-" + std::to_string(::getpid()) +
                    "-[A-Za-z0-9_-]{8}\\.zip");
    EXPECT_TRUE(std::regex_match(left[0], rule)) << left[0];
    // Only this user can read it: it is a whole copy of the workspace.
    auto folder = (tmp / left[0]).parent_path();
    // The owner must have all rights and group and others none, which is mode 0700. The mask
    // leaves the file type and special bits out of the comparison.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Cleared by hand so that the next check for leftovers sees only what the next backup leaves.
    std::filesystem::remove_all(folder);

    // The blob store refuses the PUT (a URL without a signature): answered, so the archive goes.
    s_lab->service_control(R"({"route":"upload-url","status":200,"body":{"uploadUrl":")" + s_lab->blob_base() +
                           R"(/backups/unsigned.zip"}})");
    auto put = m_client->backup(m_workspace);
    ASSERT_FALSE(put);
    // Matches any 4xx status, so the test does not depend on which one the blob store picks.
    EXPECT_EQ(put.error().rfind("upload failed: HTTP 4", 0), 0u) << put.error();
    EXPECT_TRUE(leftovers(tmp).empty());

    // The blob store refuses the download the same way.
    s_lab->service_control(R"({"route":"download-url","status":200,"body":{"downloadUrl":")" + s_lab->blob_base() +
                           R"(/backups/unsigned.zip"}})");
    // No such blob needs to exist, as the download URL comes from the prepared answer.
    auto get = m_client->restore("unsigned.zip", m_temp / "restored");
    ASSERT_FALSE(get);
    EXPECT_EQ(get.error().rfind("download failed: HTTP 4", 0), 0u) << get.error();
    EXPECT_TRUE(leftovers(tmp).empty());
    // A failed download must not leave a folder behind either, not even an empty one, which
    // leftovers would not count.
    EXPECT_TRUE(std::filesystem::is_empty(m_temp / "restored"));
}

TEST_F(BackupClientTest, signed_out_commands_stop_before_any_archive_or_request) {
    // The lab's counter may already have moved in earlier tests, so the check is against this
    // value and not against 0.
    int before = s_lab->token_requests();
    auto backup = m_client->backup(m_workspace);
    ASSERT_FALSE(backup);
    EXPECT_EQ(backup.error(), "not signed in");
    EXPECT_TRUE(leftovers(m_temp / "tmp").empty());
    for (const std::string& outcome :
         std::vector<std::string>{m_client->list_backups().error(), m_client->restore("x", m_temp.path()).error(),
                                  m_client->delete_backup("x").error()}) {
        EXPECT_EQ(outcome, "not signed in");
    }
    EXPECT_EQ(s_lab->token_requests(), before);
}

TEST_F(BackupClientTest, an_archive_that_cannot_be_written_ends_the_backup_before_the_service_is_asked) {
    // Signed in first, since otherwise the backup would stop at "not signed in" and never reach
    // the folder.
    sign_in();
    auto backup = m_client->backup(m_temp / "no such folder");
    ASSERT_FALSE(backup);
    // This is the system's own text for ENOENT, passed on without a prefix.
    EXPECT_EQ(backup.error(), "No such file or directory");
}

TEST_F(BackupClientTest, the_bearer_token_never_reaches_the_diagnostics) {
    sign_in();
    testing::internal::CaptureStderr();
    auto blob = m_client->backup(m_workspace);
    auto backups = m_client->list_backups();
    // The capture ends before the first ASSERT, which could otherwise leave the test with stderr
    // still redirected.
    std::string diagnostics = testing::internal::GetCapturedStderr();
    // A backup that failed early might never have used a token, and then finding none in the
    // output would prove nothing.
    ASSERT_TRUE(blob) << blob.error();
    EXPECT_EQ(diagnostics.find("Bearer"), std::string::npos);
    EXPECT_EQ(diagnostics.find("eyJ"), std::string::npos);  // no JWT of any kind
    ASSERT_TRUE(m_client->delete_backup(*blob));
}

TEST(BackupNamesTest, workspace_names_and_download_names_follow_the_rules) {
    // A trailing slash is ignored, and a path whose last part is no usable name, such as "/" or
    // "..", gives "workspace". The byte 0xFF is not valid UTF-8 and is replaced by U+FFFD, written
    // here as its three bytes.
    const std::pair<std::string, std::string> workspaces[] = {
        {"/home/ada/Notes", "Notes"}, {"/home/ada/Notes/", "Notes"},     {"/", "workspace"}, {"/home/..", "workspace"},
        {"Notes", "Notes"},           {"/x/bad\xff", "bad\xEF\xBF\xBD"},
    };
    for (const auto& [folder, name] : workspaces) EXPECT_EQ(workspace_name(folder), name) << folder;
    // What follows the last slash is kept and ends in a single ".zip": a doubled one is folded, a
    // missing one added. The match is case-sensitive, so "a.ZIP" counts as having none. With
    // nothing after the slash only ".zip" remains.
    const std::pair<std::string, std::string> downloads[] = {
        {"a/b/Report.zip.zip", "Report.zip"},
        {"x/2024_Notes.zip", "2024_Notes.zip"},
        {"plain", "plain.zip"},
        {"dir/", ".zip"},
        {".zip", ".zip"},
        {"a.ZIP", "a.ZIP.zip"},
    };
    for (const auto& [blob, file] : downloads) EXPECT_EQ(download_file_name(blob), file) << blob;
    // Only the file's name is made here, without the private folder, and its last part is random,
    // so a pattern has to do.
    std::regex rule("folvane-backup-" + std::to_string(::getpid()) + "-[A-Za-z0-9_-]{8}\\.zip");
    EXPECT_TRUE(std::regex_match(upload_file_name(), rule)) << upload_file_name();
}

}  // namespace
}  // namespace fv::cloud
