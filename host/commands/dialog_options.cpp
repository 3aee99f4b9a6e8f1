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

}  // namespace

Result<DialogOptions> ArgReader<DialogOptions>::read(const json::Value& v) {
    if (v.is_null()) return DialogOptions{};
    if (!v.is_object()) return fail(json::invalid_type(v, "struct DialogOptions"));
    DialogOptions options;
    auto title = optional_text(v.find("title"));
    if (!title) return std::unexpected(title.error());
    options.title = std::move(*title);
    auto default_path = optional_text(v.find("defaultPath"));
    if (!default_path) return std::unexpected(default_path.error());
    options.default_path = std::move(*default_path);
    auto directory = optional_bool(v.find("directory"));
    if (!directory) return std::unexpected(directory.error());
    options.directory = *directory;
    auto multiple = optional_bool(v.find("multiple"));
    if (!multiple) return std::unexpected(multiple.error());
    options.multiple = *multiple;
    if (auto filters = v.find("filters"); filters && !filters->is_null()) {
        if (!filters->is_array()) return fail(json::invalid_type(*filters, "a sequence"));
        for (const auto& item : filters->items()) {
            if (!item.is_object()) return fail(json::invalid_type(item, "struct DialogFilter"));
            DialogFilter filter;
            auto name = optional_text(item.find("name"));
            if (!name) return std::unexpected(name.error());
            filter.name = std::move(*name);
            if (auto ext = item.find("extensions")) {
                auto list = json::as_string_array(*ext);
                if (!list) return std::unexpected(list.error());
                filter.extensions = std::move(*list);
            }
            options.filters.push_back(std::move(filter));
        }
    }
    return options;
}

}  // namespace fv::commands
