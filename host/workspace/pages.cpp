#include "workspace/pages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "common/files.h"
#include "workspace/paths.h"
#include "workspace/search_index.h"

namespace fv::workspace {

Result<std::string> read_page(const std::filesystem::path& workspace, std::string_view id) {
    TRY(check_page_id(id));
    struct stat st {};
    if (::stat(page_file(workspace, id).c_str(), &st) != 0) return std::string();
    auto file = TRY(inside_workspace(workspace, page_rel(id)));
    return files::read_text_file(file);
}

Status save_page(const std::filesystem::path& workspace, const PageSave& page) {
    TRY(check_page_id(page.id));
    std::error_code ec;
    std::filesystem::create_directories(workspace / "pages", ec);
    if (ec) return fail(files::os_error(ec));
    // Through a temporary file and a rename: a crash or a full disk mid-write must not leave a
    // truncated page behind.
    auto file = TRY(inside_workspace(workspace, page_rel(page.id)));
    TRY(files::write_file_atomic(file, page.content));
    // The page is safe once its file is written. The index is derived from it: an update that fails
    // (the index locked by another instance beyond the wait, a full disk, a damaged file) leaves the
    // page's stamp behind its file, so the next index check lists it and the interface indexes it
    // again. Failing the save here would tell the user their words were not kept when they were.
    if (auto ok = index_saved_page(workspace, page.id, page.title, page.text, page.links, stamp_of(file)); !ok) {
        std::cerr << "index: page " << page.id << " saved but not indexed: " << ok.error() << "\n";
    }
    return {};
}

Status delete_page(const std::filesystem::path& workspace, std::string_view id) {
    TRY(check_page_id(id));
    std::filesystem::path file = page_file(workspace, id);
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) {
        // Removing the name removes a link, never what it leads to; only the folder holding it counts.
        auto folder = TRY(inside_workspace(workspace, "pages"));
        if (::unlink((folder / file.filename()).c_str()) != 0) return fail(files::os_error(errno));
    }
    // As for a save: the file is gone, and the next index check removes rows whose file is gone.
    if (auto ok = remove_page_from_index(workspace, id); !ok) {
        std::cerr << "index: page " << id << " deleted but still indexed: " << ok.error() << "\n";
    }
    return {};
}

}  // namespace fv::workspace
