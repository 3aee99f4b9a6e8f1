#include "common/rendering.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace fv {

namespace {

bool has_usable_render_node(const std::filesystem::path& dri_dir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->path().filename().string().starts_with("renderD")) continue;
        // The node must open for the engine too: a node without access rights is no GPU for us.
        const int fd = ::open(it->path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

}  // namespace

Compositing choose_compositing(std::string_view setting, const std::filesystem::path& dri_dir) {
    if (setting == "gpu") return Compositing::Gpu;
    if (setting == "cpu") return Compositing::Cpu;
    return has_usable_render_node(dri_dir) ? Compositing::Gpu : Compositing::Cpu;
}

}  // namespace fv
