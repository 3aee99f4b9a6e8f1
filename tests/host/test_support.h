#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/platform.h"

namespace fv::test {

// A front end without a window: dialogs answer "cancelled", the window is never full screen, and
// there is no file manager to show anything in.
struct NoPlatform : commands::Platform {
    void open_dialog(commands::DialogOptions, commands::PathCallback done) override { done(std::nullopt); }
    void save_dialog(commands::DialogOptions, commands::PathCallback done) override { done(std::nullopt); }
    void is_fullscreen(std::function<void(bool)> done) override { done(false); }
    void show_in_folder(std::string, commands::StatusCallback done) override { done(fail("no file manager")); }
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

// A tmpfs of `bytes` mounted at `where` (created when missing) for full-disk cases; unmounted
// again afterwards. Mounting needs root: check mounted() and skip otherwise.
class SmallDisk {
  public:
    SmallDisk(const std::filesystem::path& where, size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }

  private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

#define FV_SKIP_UNLESS_MOUNTED(disk) \
    if (!(disk).mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs for the full-disk case"

// Random bytes, which no compression shrinks.
std::string random_bytes(size_t size);

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);

// Quotes a string as a JSON literal, for building request bodies.
std::string quoted(const std::string& s);

}  // namespace fv::test
