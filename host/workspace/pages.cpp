#include "workspace/pages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/files.h"
#include "common/json.h"
#include "workspace/paths.h"
#include "workspace/search_index.h"

namespace fv::workspace {

Result<std::string> read_page(const std::filesystem::path& workspace, std::string_view id) {
    if (auto ok = check_page_id(id); !ok) return std::unexpected(ok.error());
    std::filesystem::path file = page_file(workspace, id);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::string();
    auto text = files::read_file(file);
    if (!text) return text;
    if (!json::is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
    return text;
}

Status save_page(const std::filesystem::path& workspace, const PageSave& page) {
    if (auto ok = check_page_id(page.id); !ok) return ok;
    std::error_code ec;
    std::filesystem::create_directories(workspace / "pages", ec);
    if (ec) return fail(files::os_error(ec));
    // Through a temporary file and a rename: a crash or a full disk mid-write must not leave a
    // truncated page behind.
    if (auto ok = files::write_file_atomic(page_file(workspace, page.id), page.content); !ok) return ok;
    return index_saved_page(workspace, page.id, page.title, page.text, page.links);
}

Status delete_page(const std::filesystem::path& workspace, std::string_view id) {
    if (auto ok = check_page_id(id); !ok) return ok;
    std::filesystem::path file = page_file(workspace, id);
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && ::unlink(file.c_str()) != 0) return fail(files::os_error(errno));
    return remove_page_from_index(workspace, id);
}

}  // namespace fv::workspace
