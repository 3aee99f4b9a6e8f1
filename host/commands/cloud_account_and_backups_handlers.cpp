// The cloud account's commands: sign-in, sign-out and the backups. Each blocks its worker thread
// for as long as the browser, the credential store or the network take.

#include "cloud/backup/cloud_services.h"
#include "commands/handlers.h"

namespace fv::commands::handlers {

namespace {

cloud::CloudServices& cloud() {
    return cloud::cloud_services();
}

}  // namespace

Outcome cloud_login() {
    auto account = TRY(cloud().signin->login());
    return Reply::json(records::cloud_account_json(account));
}

Outcome cloud_logout() {
    // A build without the settings can have no sign-in of its own to forget; the keyring stays
    // untouched, as it does for every other cloud command there.
    if (!cloud().signin->config().configured()) return fail(cloud::kNotConfigured);
    cloud().signin->clear_login();
    return Reply::null();
}

Outcome cloud_account() {
    auto account = TRY(cloud().signin->account());
    return account ? Reply::json(records::cloud_account_json(*account)) : Reply::null();
}

Outcome cloud_list_backups() {
    auto backups = TRY(cloud().backups->list_backups());
    return Reply::json(records::cloud_backups_json(backups));
}

Outcome cloud_backup(std::string path, bool include_history) {
    auto blob = TRY(cloud().backups->backup(path, {include_history}));
    return Reply::string(blob);
}

Outcome cloud_restore(std::string blob_name, std::string parent) {
    auto folder = TRY(cloud().backups->restore(blob_name, parent));
    return Reply::string(folder);
}

Outcome cloud_delete_backup(std::string blob_name) {
    TRY(cloud().backups->delete_backup(blob_name));
    return Reply::null();
}

}  // namespace fv::commands::handlers
