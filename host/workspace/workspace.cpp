#include "workspace/workspace.h"

#include <sys/stat.h>


#include "common/files.h"
#include "common/json.h"
#include "workspace/index_db.h"

namespace fv::workspace {

Result<Manifest> open_workspace(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path / kPagesFolder, ec);
    if (ec) return fail(files::os_error(ec));

    if (auto db = IndexDb::open(path); !db) return std::unexpected(db.error());

    std::filesystem::path manifest_file = path / kManifestFileName;
    struct stat st{};
    if (::stat(manifest_file.c_str(), &st) != 0) {
        Manifest fresh;
        if (auto ok = save_manifest(path, fresh); !ok) return std::unexpected(ok.error());
        return fresh;
    }
    auto text = files::read_file(manifest_file);
    if (!text) return std::unexpected(text.error());
    if (!json::is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
    return parse_manifest(*text);
}

Status save_manifest(const std::filesystem::path& path, const Manifest& manifest) {
    return files::write_file_atomic(path / kManifestFileName, manifest_to_pretty_json(manifest));
}

}  // namespace fv::workspace
