/*
 * Reads the options of a file dialog from JSON and picks the folder in which the dialog opens. The
 * reader is lenient about absence but strict about types: a missing or null option takes its
 * default, and a value of the wrong type is an error. The start folder is found by trying
 * candidates from the most to the least specific.
 */
#include <filesystem>
#include <system_error>

#include "commands/arg_readers.h"

namespace fv::commands {

namespace {

Result<bool> optional_bool(const std::optional<json::Value>& value) {
    if (!value || value->is_null()) return false;
    if (value->type() != json::Value::Type::Bool) return fail(json::invalid_type(*value, "a boolean"));
    return value->boolean();
}

Result<std::string> optional_text(const std::optional<json::Value>& value) {
    if (!value || value->is_null()) return std::string();
    return json::as_string(*value);
}

// Relative paths are refused, as they would depend on the process's working directory. The error
// code overload makes an unreadable or missing path answer false instead of throwing.
bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return path.is_absolute() && std::filesystem::is_directory(path, ec);
}

}  // namespace

std::string dialog_start_folder(const DialogOptions& options, const std::string& last_folder, const std::string& home) {
    if (!options.default_path.empty()) {
        std::filesystem::path suggested = options.default_path;
        if (is_folder(suggested)) return suggested.string();
        // The suggestion may name a file: for /data/report.zip the dialog opens in /data, provided
        // that folder exists.
        if (is_folder(suggested.parent_path())) return suggested.parent_path().string();
    }
    if (!last_folder.empty() && is_folder(last_folder)) return last_folder;
    // The last resort is returned without a check, so the caller has to supply a usable home.
    return home;
}

Result<DialogOptions> ArgReader<DialogOptions>::read(const json::Value& v) {
    if (v.is_null()) return DialogOptions{};
    if (!v.is_object()) return fail(json::invalid_type(v, "struct DialogOptions"));
    DialogOptions options;
    options.title = TRY(optional_text(v.find("title")));
    options.default_path = TRY(optional_text(v.find("defaultPath")));
    options.directory = TRY(optional_bool(v.find("directory")));
    options.multiple = TRY(optional_bool(v.find("multiple")));
    // Missing or null filters leave the list empty, but one malformed entry fails the whole read.
    if (auto filters = v.find("filters"); filters && !filters->is_null()) {
        if (!filters->is_array()) return fail(json::invalid_type(*filters, "a sequence"));
        for (const auto& item : filters->items()) {
            if (!item.is_object()) return fail(json::invalid_type(item, "struct DialogFilter"));
            DialogFilter filter;
            filter.name = TRY(optional_text(item.find("name")));
            if (auto ext = item.find("extensions")) {
                filter.extensions = TRY(json::as_string_array(*ext));
            }
            options.filters.push_back(std::move(filter));
        }
    }
    return options;
}

}  // namespace fv::commands
