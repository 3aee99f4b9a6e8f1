#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"

namespace fv::files {

// One entry of a listed folder.
struct FolderEntry {
    std::string name;            // the name's bytes as listed
    std::filesystem::path path;  // the folder's path joined with the name
    bool is_link = false;        // the name itself is a symbolic link
    struct stat target {};       // what the name leads to, links followed
    int error = 0;               // why `target` could not be read (a dangling link, a vanished file)

    bool found() const { return error == 0; }
    bool is_folder() const { return found() && S_ISDIR(target.st_mode); }
    bool is_regular() const { return found() && S_ISREG(target.st_mode); }
};

// A walk over a tree of folders that follows links to folders but enters each real folder once.
// A link back into a folder being walked would make the walk endless, and links from many places
// to one folder would read it once per path (2^n times for n levels of two links each), so a
// folder met again is left out. The caller recurses; the walk lists and keeps count.
class FolderWalk {
  public:
    enum class Order {
        Listing,  // as the system lists the entries
        Bytes,    // by the bytes of their names: the same on every machine, whatever the locale
    };
    explicit FolderWalk(Order order) : m_order(order) {}

    // The entries of `folder` other than "." and "..", which counts as entered from now on. Fails
    // with the system's text when the folder cannot be listed, also part of the way through. An
    // entry that cannot be examined is still listed, with its `error`.
    Result<std::vector<FolderEntry>> list(const std::filesystem::path& folder);

    // Whether the folder `entry` leads to is met for the first time in this walk; false for one
    // entered before, which the caller leaves out.
    bool enter(const FolderEntry& entry);

  private:
    Order m_order;
    std::set<std::pair<dev_t, ino_t>> m_entered;
};

}  // namespace fv::files
