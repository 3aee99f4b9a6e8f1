#pragma once

#include <filesystem>
#include <string_view>

namespace fv {

// How the web view composites its frames.
enum class Compositing {
    Gpu,  // the engine's own choice: GPU buffers shared with the window
    Cpu,  // painted straight into the window, no compositing layers
};

// Without a GPU the engine's compositing runs on a software GL rasteriser and every frame is
// copied between processes; on such machines painting without layers puts a keystroke on the
// screen several times sooner. A usable DRM render node is the sign of a GPU.
//
// `setting` is the FV_COMPOSITING environment value: "gpu" or "cpu" force a mode, anything
// else chooses by the render nodes found in `dri_dir`.
Compositing choose_compositing(std::string_view setting, const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace fv
