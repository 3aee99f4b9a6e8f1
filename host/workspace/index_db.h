#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/expected.h"

namespace fv::workspace {

inline constexpr const char* kIndexFileName = ".fvindex.db";

// One connection to a workspace's ".fvindex.db", opened for one command and closed with it.
class IndexDb {
  public:
    // Opens (creating when missing) the index of the workspace folder and runs the schema batch.
    static Result<IndexDb> open(const std::filesystem::path& workspace);

    sqlite3* handle() const { return m_db.get(); }
    std::string last_error() const { return sqlite3_errmsg(m_db.get()); }

    // Runs a batch of statements without parameters.
    Status exec(const char* sql);

  private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    explicit IndexDb(sqlite3* db) : m_db(db) {}
    // Creates and fills the id lookup table the first time an index without it is opened.
    Status ensure_page_rows();
    std::unique_ptr<sqlite3, Closer> m_db;
};

}  // namespace fv::workspace
