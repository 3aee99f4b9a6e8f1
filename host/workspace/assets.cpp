#include "workspace/assets.h"

#include "common/base64.h"
#include "common/files.h"
#include "common/json.h"
#include "common/unicode.h"
#include "workspace/paths.h"

namespace fv::workspace {

std::string_view mime_type_for(std::string_view file_name) {
    Extension ext = extension_of(file_name);
    if (!ext.present) return "image/png";
    std::string lower = unicode::to_lower(ext.text);
    if (lower == "png") return "image/png";
    if (lower == "jpg" || lower == "jpeg") return "image/jpeg";
    if (lower == "gif") return "image/gif";
    if (lower == "webp") return "image/webp";
    if (lower == "svg") return "image/svg+xml";
    return "application/octet-stream";
}

Result<std::string> read_asset(const std::filesystem::path& workspace, std::string_view rel) {
    auto file = join_relative(workspace, rel);
    if (!file) return std::unexpected(file.error());
    auto bytes = files::read_file(*file);
    if (!bytes) return bytes;
    return "data:" + std::string(mime_type_for(rel)) + ";base64," + base64::encode(*bytes);
}

Status create_parent_folder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(files::os_error(ec));
    return {};
}

Result<std::string> import_cover(const std::filesystem::path& workspace, std::string_view dest,
                                 const std::filesystem::path& src) {
    auto target = join_relative(workspace, dest);
    if (!target) return std::unexpected(target.error());
    if (auto ok = create_parent_folder(*target); !ok) return std::unexpected(ok.error());
    std::error_code ec;
    std::filesystem::copy_file(src, *target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return fail(files::os_error(ec));
    return std::string(dest);
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
    auto text = files::read_file(path);
    if (!text) return text;
    if (!json::is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
    return text;
}

Result<std::string> read_binary_file(const std::filesystem::path& path) {
    return files::read_file(path);
}

Status write_text_file(const std::filesystem::path& dest, std::string_view content) {
    if (auto ok = create_parent_folder(dest); !ok) return ok;
    return files::write_file(dest, content);
}

}  // namespace fv::workspace
