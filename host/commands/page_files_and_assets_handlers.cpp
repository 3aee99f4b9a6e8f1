/*
 * Turns the results of page, asset and file calls into replies through two shared helpers, so
 * failures travel as they came and text answers meet one size limit. The binary read skips the
 * text helper and replies with its bytes directly.
 */
#include "commands/handlers.h"
#include "workspace/assets.h"
#include "workspace/pages.h"

namespace fv::commands::handlers {

namespace {

Outcome null_or_error(Status status) {
    TRY(std::move(status));
    return Reply::null();
}

// The limit is measured on the encoded JSON string, so text with many escapes can be refused
// although its raw length is under kMaxStringReply.
Outcome string_or_error(Result<std::string> text) {
    return bounded_string(TRY(std::move(text)));
}

}  // namespace

Outcome read_page(std::string path, std::string id) {
    return string_or_error(workspace::read_page(path, id));
}

Outcome save_page(std::string path, std::string id, std::string content, std::string title, std::string text,
                  std::vector<std::string> links) {
    // Filled by position: two strings swapped here would still compile.
    return null_or_error(workspace::save_page(path, {id, content, title, text, links}));
}

Outcome delete_page(std::string path, std::string id) {
    return null_or_error(workspace::delete_page(path, id));
}

Outcome import_cover(std::string path, std::string dest, std::string src) {
    return string_or_error(workspace::import_cover(path, dest, src));
}

Outcome read_asset(std::string path, std::string rel) {
    return string_or_error(workspace::read_asset(path, rel));
}

Outcome read_text_file(std::string path) {
    return string_or_error(workspace::read_text_file(path));
}

Outcome write_text_file(std::string dest, std::string content) {
    return null_or_error(workspace::write_text_file(dest, content));
}

Outcome read_binary_file(std::string path) {
    auto bytes = TRY(workspace::read_binary_file(path));
    return Reply::bytes(std::move(bytes));
}

}  // namespace fv::commands::handlers
