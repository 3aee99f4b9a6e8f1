// The cloud account's commands: sign-in, sign-out and the backups. Each blocks its worker thread
// for as long as the browser, the credential store or the network take.

#include "cloud/backup/cloud_services.h"
#include "commands/handlers.h"

namespace fv::commands::handlers {

namespace {

// Each handler fetches the shared services through this call, so none of them keeps a reference of
// its own.
cloud::CloudServices& cloud() {
    return cloud::cloud_services();
}

}  // namespace

Outcome cloud_login() {
    auto account = cloud().signin->login();
    if (!account) return std::unexpected(account.error());
    return Reply::json(cloud::account_json(*account));
}

Outcome cloud_logout() {
    // A build without the settings can have no sign-in of its own to forget; the keyring stays
    // untouched, as it does for every other cloud command there.
    if (!cloud().signin->config().configured()) return fail(cloud::kNotConfigured);
    cloud().signin->clear_login();
    return Reply::null();
}

// Two layers are unwrapped: a failed read of the record becomes the command's error, while a
// successful read that finds no account answers null. The caller can thus tell being signed out
// from a store that could not be read.
Outcome cloud_account() {
    auto account = cloud().signin->account();
    if (!account) return std::unexpected(account.error());
    return *account ? Reply::json(cloud::account_json(**account)) : Reply::null();
}

Outcome cloud_list_backups() {
    auto backups = cloud().backups->list_backups();
    if (!backups) return std::unexpected(backups.error());
    return Reply::json(cloud::backups_json(*backups));
}

// The reply is the name that backup returns as a plain string, whereas the list of backups goes
// out as JSON.
Outcome cloud_backup(std::string path) {
    auto blob = cloud().backups->backup(path);
    if (!blob) return std::unexpected(blob.error());
    return Reply::string(*blob);
}

Outcome cloud_restore(std::string blob_name, std::string parent) {
    auto folder = cloud().backups->restore(blob_name, parent);
    if (!folder) return std::unexpected(folder.error());
    return Reply::string(*folder);
}

// The deletion yields nothing to pass on, so success is a bare null and only the error carries
// text.
Outcome cloud_delete_backup(std::string blob_name) {
    if (auto deleted = cloud().backups->delete_backup(blob_name); !deleted) return std::unexpected(deleted.error());
    return Reply::null();
}

}  // namespace fv::commands::handlers
