#pragma once

// The backup service client: upload the workspace as an archive, list the account's backups,
// restore one as a new workspace folder, delete one. The service answers small JSON documents and
// hands out blob-store URLs; archive bytes go straight between this host and the blob store.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cloud/archive/archive.h"
#include "cloud/signin/signin.h"
#include "common/expected.h"
#include "common/json.h"

namespace fv::cloud {

struct CloudBackup {
    std::string name;
    uint64_t size = 0;
    std::string last_modified;
};

// The "backups" member of a list answer; anything unexpected maps to empty values.
std::vector<CloudBackup> backups_from_answer(const json::Value& answer);

// The workspace name announced for a folder: its last component, "workspace" when it has none.
std::string workspace_name(const std::filesystem::path& folder);
// "folvane-backup-<pid>-<8 random characters>.zip".
std::string upload_file_name();
// The last "/" segment of a blob name without any trailing ".zip", then ".zip".
std::string download_file_name(const std::string& blob_name);

class BackupClient {
  public:
    explicit BackupClient(SignIn& signin) : m_signin(signin) {}

    // POSTs `body` (compact JSON) to the service's `path` and returns the parsed answer.
    Result<json::Document> api_post(const std::string& token, const std::string& path, const std::string& body);

    Result<std::vector<CloudBackup>> list_backups();
    // Returns the blob name the service gave ("" if none).
    Result<std::string> backup(const std::filesystem::path& workspace, const ArchiveOptions& options = {});
    // Returns the new workspace folder's path.
    Result<std::string> restore(const std::string& blob_name, const std::filesystem::path& parent);
    Status delete_backup(const std::string& blob_name);

  private:
    SignIn& m_signin;
};

}  // namespace fv::cloud
