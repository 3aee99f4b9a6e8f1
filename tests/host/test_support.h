#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/platform.h"

namespace fv::test {

// A front end without a window: dialogs answer "cancelled", the window is never full screen.
struct NoPlatform : commands::Platform {
    void open_dialog(commands::DialogOptions, commands::PathCallback done) override { done(std::nullopt); }
    void save_dialog(commands::DialogOptions, commands::PathCallback done) override { done(std::nullopt); }
    void is_fullscreen(std::function<void(bool)> done) override { done(false); }
};

// A fresh folder under the system's temporary folder, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);

// Quotes a string as a JSON literal, for building request bodies.
std::string quoted(const std::string& s);


}  // namespace fv::test
