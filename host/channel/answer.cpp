/*
 * Turns a command's outcome or an interface file into a status, content type, body and headers,
 * moving the body along instead of copying it.
 */
#include "channel/answer.h"

#include "assets/embedded_assets.h"
#include "assets/policy.h"

namespace fv::channel {

Answer command_answer(commands::Outcome outcome) {
    if (!outcome) return {400, std::string(kPlainText), std::move(outcome.error()), {}};
    bool bytes = outcome->kind == commands::Reply::Kind::Bytes;
    return {200, bytes ? "application/octet-stream" : "application/json", std::move(outcome->body), {}};
}

Answer asset_answer(std::string_view url_path, const std::optional<std::filesystem::path>& folder) {
    auto asset = folder ? assets::from_folder(*folder, url_path) : assets::embedded(url_path);
    Answer answer;
    // Set before the lookup result is checked, so the 404 carries the policy too. The header list
    // holds views, so these values must be constants that outlive the answer.
    answer.headers = {{"Content-Security-Policy", assets::kContentSecurityPolicy}, {"Cache-Control", "no-store"}};
    if (!asset) {
        answer.status = 404;
        answer.content_type = kPlainText;
        answer.body = "not found";
        return answer;
    }
    answer.content_type = std::move(asset->mime);
    answer.body = std::move(asset->data);
    return answer;
}

}  // namespace fv::channel
