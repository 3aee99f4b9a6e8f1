#pragma once

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"

namespace fv::workspace {

// A prepared statement with positional parameters; values are always bound, never spliced in.
class Statement {
  public:
    static Result<Statement> create(sqlite3* db, const char* sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(db));
        return Statement(db, raw);
    }

    Statement& bind(int index, std::string_view text) {
        sqlite3_bind_text(m_stmt.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& bind(int index, sqlite3_int64 value) {
        sqlite3_bind_int64(m_stmt.get(), index, value);
        return *this;
    }
    Statement& bind_or_null(int index, const std::optional<std::string>& text) {
        if (text) return bind(index, std::string_view(*text));
        sqlite3_bind_null(m_stmt.get(), index);
        return *this;
    }
    Statement& bind_blob(int index, std::string_view bytes) {
        // A zero-length blob still has to be a blob, not NULL, for NOT NULL columns.
        sqlite3_bind_blob(m_stmt.get(), index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_STATIC);
        return *this;
    }

    // Steps once: true for a row, false when done.
    Result<bool> step() {
        int rc = sqlite3_step(m_stmt.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        return fail(sqlite3_errmsg(m_db));
    }

    // Runs a statement that returns no rows, ready to be bound and run again.
    Status run() {
        auto done = step();
        sqlite3_reset(m_stmt.get());
        TRY(std::move(done));
        return {};
    }

    void reset() { sqlite3_reset(m_stmt.get()); }

    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
        return p == nullptr ? std::string()
                            : std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt.get(), column)));
    }
    // A column's bytes as stored, valid until the next step or reset.
    std::string_view bytes(int column) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt.get(), column));
        return p == nullptr ? std::string_view()
                            : std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt.get(), column)));
    }
    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(m_stmt.get(), column); }
    bool is_null(int column) const { return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL; }

  private:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
};

}  // namespace fv::workspace
