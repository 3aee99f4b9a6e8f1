/*
 * Talks to the backup service in small JSON messages and moves the archives themselves to and from
 * the blob store. Each operation first gets an access token from the shared SignIn, then sends it
 * as a bearer header to the service. A backup zips the workspace into a private temporary folder,
 * asks for an upload URL and PUTs the file there; a restore asks for a download URL, fetches the
 * file and imports it. The blob requests carry no bearer header, so the account's token goes to
 * the service alone.
 */
#include "cloud/backup/backup_client.h"

#include <unistd.h>

#include <cstdlib>
#include <future>

#include "cloud/archive/archive.h"
#include "cloud/http/http_client.h"
#include "cloud/signin/pkce.h"
#include "common/files.h"
#include "common/unicode.h"

namespace fv::cloud {

namespace {

std::string bearer(const std::string& token) {
    return "Authorization: Bearer " + token;
}

// Builds a request body with a single member: "blobName" and "a.zip" give {"blobName":"a.zip"}.
std::string json_object(const char* member, const std::string& value) {
    json::Writer out(json::Writer::Style::Compact);
    out.begin_object();
    out.key(member);
    out.string(value);
    out.end_object();
    return out.take();
}

// Gives nothing when the value is no object, the member is absent or it is not a string, so each
// caller decides whether that is an error or an empty text.
std::optional<std::string> string_member(const json::Value& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    auto value = object.find(name);
    if (!value || !value->is_string()) return std::nullopt;
    return std::string(value->text());
}

// A folder only this user can enter, for the archives on their way to and from the blob store:
// they are whole copies of a workspace.
Result<std::filesystem::path> private_temp_folder(const char* prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // mkdtemp replaces the six X in place, so the pattern must be a writable string and holds the
    // real path afterwards. It creates the folder with mode 0700.
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return fail(files::os_error(errno));
    return std::filesystem::path(pattern);
}

void remove_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace

std::vector<CloudBackup> backups_from_answer(const json::Value& answer) {
    std::vector<CloudBackup> backups;
    if (!answer.is_object()) return backups;
    auto list = answer.find("backups");
    if (!list || !list->is_array()) return backups;
    // An item that is malformed, or not even an object, still adds a backup with empty fields, so
    // the result has as many elements as the list.
    for (const auto& item : list->items()) {
        CloudBackup backup;
        backup.name = string_member(item, "name").value_or("");
        backup.last_modified = string_member(item, "lastModified").value_or("");
        if (item.is_object()) {
            if (auto size = item.find("size"); size && size->type() == json::Value::Type::Number) {
                backup.size = json::as_u64(*size).value_or(0);
            }
        }
        backups.push_back(std::move(backup));
    }
    return backups;
}

// Trailing slashes go first, because filename() of "/home/notes/" is empty; with them stripped the
// name is "notes". The root, "." and ".." name no folder and give "workspace". A file name may
// hold any bytes, while the JSON it is sent in needs valid UTF-8, hence the lossy conversion.
std::string workspace_name(const std::filesystem::path& folder) {
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    std::filesystem::path trimmed(text);
    std::string name = trimmed.filename().string();
    if (name.empty() || name == "." || name == ".." || text == "/") return "workspace";
    return unicode::lossy_utf8(name);
}

std::string upload_file_name() {
    return "folvane-backup-" + std::to_string(::getpid()) + "-" + random_token().substr(0, 8) + ".zip";
}

// Turns "u1/notes.zip.zip" into "notes.zip". Dropping all up to the last slash keeps the result a
// single file name, which restore can join to its temporary folder.
std::string download_file_name(const std::string& blob_name) {
    size_t slash = blob_name.rfind('/');
    std::string last = slash == std::string::npos ? blob_name : blob_name.substr(slash + 1);
    while (last.size() >= 4 && last.compare(last.size() - 4, 4, ".zip") == 0) last.resize(last.size() - 4);
    return last + ".zip";
}

Result<json::Document> BackupClient::api_post(const std::string& token, const std::string& path,
                                              const std::string& body) {
    HttpRequest request;
    request.method = "POST";
    request.url = m_signin.config().api_base + "/" + path;
    request.headers = {bearer(token), "Content-Type: application/json"};
    request.body = body;
    auto response = TRY(http_send(request, m_signin.config().limits));
    // Checked before parsing, so that an error page is reported by its status and not as bad JSON.
    if (!is_success(response.status)) return fail("backup service: HTTP " + status_text(response.status));
    return json::parse(response.body);
}

Result<std::vector<CloudBackup>> BackupClient::list_backups() {
    auto token = TRY(m_signin.access_token_str());
    HttpRequest request;
    request.url = m_signin.config().api_base + "/backups";
    request.headers = {bearer(token)};
    auto response = TRY(http_send(request, m_signin.config().limits));
    if (!is_success(response.status)) return fail("backup service: HTTP " + status_text(response.status));
    auto answer = TRY(json::parse(response.body));
    return backups_from_answer(answer.root());
}

Result<std::string> BackupClient::backup(const std::filesystem::path& workspace, const ArchiveOptions& options) {
    // Fetched before the archive is made, so that a failed sign-in ends the call before the slow
    // work.
    auto token = TRY(m_signin.access_token_str());
    std::string name = workspace_name(workspace);
    auto folder = TRY(private_temp_folder("folvane-backup-"));
    std::filesystem::path archive = folder / upload_file_name();

    // The archive is written on a thread of its own, as it may take a while for a big workspace.
    TRY(std::async(std::launch::async, [&] { return zip_workspace(workspace, archive, options); }).get());

    auto answer = TRY(api_post(token, "backups/upload-url", json_object("workspaceName", name)));
    auto upload_url = string_member(answer.root(), "uploadUrl");
    if (!upload_url) return fail("no upload url");
    // A missing blob name does not stop the upload; the caller then gets an empty string.
    std::string blob_name = string_member(answer.root(), "blobName").value_or("");

    HttpRequest put;
    put.method = "PUT";
    put.url = *upload_url;
    // The blob store's Put Blob call requires the blob type header.
    put.headers = {"x-ms-blob-type: BlockBlob", "content-type: application/zip"};
    put.body_file = archive;  // streamed: a large workspace is never held in memory
    auto response = TRY(http_send(put, m_signin.config().limits));
    // The archive is no longer needed once the request has returned, so it goes before the status
    // is judged and a refused upload drops it too.
    remove_quietly(folder);
    if (!is_success(response.status)) return fail("upload failed: HTTP " + status_text(response.status));
    return blob_name;
}

Result<std::string> BackupClient::restore(const std::string& blob_name, const std::filesystem::path& parent) {
    auto token = TRY(m_signin.access_token_str());
    auto answer = TRY(api_post(token, "backups/download-url", json_object("blobName", blob_name)));
    auto download_url = string_member(answer.root(), "downloadUrl");
    if (!download_url) return fail("no download url");

    auto folder = TRY(private_temp_folder("folvane-restore-"));
    std::filesystem::path archive = folder / download_file_name(blob_name);
    HttpRequest get;
    get.url = *download_url;
    get.answer_file = archive;  // streamed to disk, never whole in memory
    // Not wrapped in TRY, which would return before the temporary folder is removed.
    auto response = http_send(get, m_signin.config().limits);
    if (!response) {
        remove_quietly(folder);
        return fail(response.error());
    }
    if (!is_success(response->status)) {
        remove_quietly(folder);
        return fail("download failed: HTTP " + status_text(response->status));
    }
    // The result is kept until the folder is gone, so success and failure both clean up. The
    // removal must come after the import, which reads the archive from there.
    auto restored = import_workspace(archive, parent);
    remove_quietly(folder);
    return restored;
}

Status BackupClient::delete_backup(const std::string& blob_name) {
    auto token = TRY(m_signin.access_token_str());
    // The answer's content is ignored, but api_post parses it, so a reply that is not JSON makes
    // the deletion report an error.
    TRY(api_post(token, "backups/delete", json_object("blobName", blob_name)));
    return {};
}

}  // namespace fv::cloud
