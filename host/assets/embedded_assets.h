#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fv::assets {

struct Asset {
    std::string data;
    std::string mime;
};

// A file of the interface by its URL path ("/" and "" mean "index.html"). Paths with ".." or
// other odd components are refused rather than resolved.
std::optional<Asset> embedded(std::string_view url_path);

// The same lookup in a folder on disk (the host server's --ui option).
std::optional<Asset> from_folder(const std::filesystem::path& root, std::string_view url_path);

// How many files the executable carries.
size_t embedded_count();

}  // namespace fv::assets
