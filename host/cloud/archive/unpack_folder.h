#pragma once

// The folder an import unpacks into until it is complete. An import that is killed or fails half
// way must not leave a partial workspace under the name the user will look for (nor take that name
// from the next import), so the entries go into a hidden sibling that is renamed when all are in.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace fv::cloud {

class UnpackFolder {
  public:
    // A new empty folder in `parent` named "." + base + ".unpacking-" + ten lower-case letters or
    // digits, locked for as long as this object lives so that no other import takes it for stale.
    static Result<UnpackFolder> create(const std::filesystem::path& parent, const std::string& base);
    UnpackFolder(UnpackFolder&& other) noexcept;
    UnpackFolder& operator=(UnpackFolder&&) = delete;
    // Removes the folder and what it holds, unless it was published.
    ~UnpackFolder();

    const std::filesystem::path& path() const { return m_path; }

    // Renames the folder to parent/base, else base-1, base-2, ...: the first name nothing exists at
    // (a file or a dangling link counts), chosen at the rename itself so that nothing in between
    // can take it.
    Result<std::filesystem::path> publish();

  private:
    UnpackFolder(std::filesystem::path parent, std::string base, std::filesystem::path path, int lock)
        : m_parent(std::move(parent)), m_base(std::move(base)), m_path(std::move(path)), m_lock(lock) {}
    std::filesystem::path m_parent;
    std::string m_base;
    std::filesystem::path m_path;  // empty once published or moved from
    int m_lock = -1;
};

// Whether a name is that of an unpacking folder of ours (see UnpackFolder::create).
bool is_unpacking_name(std::string_view name);

// Removes from `parent` the unpacking folders of imports that died: only folders with our names,
// not links, that no running import holds locked and that have not changed for a minute (the age
// covers the moment between a folder's creation and its lock).
void remove_stale_unpack_folders(const std::filesystem::path& parent);

}  // namespace fv::cloud
