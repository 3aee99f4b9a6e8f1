#pragma once

#include <filesystem>
#include <initializer_list>

#include "common/expected.h"

namespace fv::workspace {

// Whether an SQLite result code says the file is not a database or is damaged, as opposed to a
// failure a retry or a free disk could mend.
bool is_damage_code(int code);

// Moves a damaged database and its side files (`sides`, e.g. "-journal") to "<file>.damaged" and
// "<file>.damaged<side>", so that a fresh file can take its place and a hot journal is never rolled
// into it. Only the newest damaged copy is kept: an older one's side files must not pair with this
// one. A file that isn't there is fine.
Status move_database_aside(const std::filesystem::path& file, std::initializer_list<const char*> sides);

}  // namespace fv::workspace
