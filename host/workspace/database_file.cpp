/*
 * Tells SQLite damage from other failures and renames a damaged database out of the way together
 * with its side files.
 */
#include "workspace/database_file.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/files.h"

namespace fv::workspace {

bool is_damage_code(int code) {
    // Extended codes keep the primary one in the low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Status move_database_aside(const std::filesystem::path& file, std::initializer_list<const char*> sides) {
    const std::string damaged = file.string() + ".damaged";
    auto move = [&](const std::string& side) -> Status {
        const std::string from = file.string() + side;
        const std::string to = damaged + side;
        // An older copy is removed even when there is no new file to take its place.
        if (std::remove(to.c_str()) != 0 && errno != ENOENT) return fail(files::os_error(errno));
        if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) return fail(files::os_error(errno));
        return {};
    };
    TRY(move(""));
    for (const char* side : sides) TRY(move(side));
    return {};
}

}  // namespace fv::workspace
