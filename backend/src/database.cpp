/*
 * Wraps one SQLite connection and turns a failed open, prepare, bind or step into a
 * std::runtime_error. Parameterised statements go through prepare and query, and run adds the
 * change count; exec hands whole scripts to SQLite directly. Rows are copied into SqlValue
 * variants, so they stay valid after their statement is finalized.
 */
#include "database.h"

#include <stdexcept>

namespace tavrin::backend {
namespace {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

[[noreturn]] void fail(sqlite3* db) { throw std::runtime_error(sqlite3_errmsg(db)); }

// Compiles one statement only: SQL text after the first statement is not looked at, so scripts
// belong in exec.
Statement prepare(sqlite3* db, const std::string& sql, const std::vector<SqlValue>& params) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) fail(db);
  // Taking ownership before binding means a bind error that throws still finalizes the statement.
  Statement stmt(raw);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite counts parameters from 1, so params[0] fills the first question mark.
    // SQLITE_TRANSIENT makes SQLite copy the text.
    const int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    if (const auto* text = std::get_if<std::string>(&params[i]))
      rc = sqlite3_bind_text(raw, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else if (const auto* number = std::get_if<std::int64_t>(&params[i]))
      rc = sqlite3_bind_int64(raw, index, *number);
    else
      rc = sqlite3_bind_null(raw, index);
    if (rc != SQLITE_OK) fail(db);
  }
  return stmt;
}

}  // namespace

Database::Database(const std::string& path) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite usually returns a handle even when opening fails. Owning it before the check lets it be
  // closed after fail has read its message.
  db_.reset(raw);
  if (rc != SQLITE_OK) fail(raw);
  // Wait up to 5000 milliseconds for another connection's lock before giving up with a busy error.
  sqlite3_busy_timeout(raw, 5000);
  // secure_delete: deleted rows (spent sessions, old answers) are overwritten, not left in free pages.
  exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA secure_delete = ON;");
}

void Database::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "SQLite error";
    sqlite3_free(message);
    throw std::runtime_error(text);
  }
}

std::vector<SqlRow> Database::query(const std::string& sql, const std::vector<SqlValue>& params) {
  Statement stmt = prepare(db_.get(), sql, params);
  std::vector<SqlRow> rows;
  for (;;) {
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) fail(db_.get());
    SqlRow row;
    const int columns = sqlite3_column_count(stmt.get());
    for (int c = 0; c < columns; ++c) {
      // The stored value's own type decides, not the column's declaration. Anything but NULL and
      // integers arrives as text, so a real number does too.
      switch (sqlite3_column_type(stmt.get(), c)) {
        case SQLITE_NULL: row.emplace_back(nullptr); break;
        case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt.get(), c))); break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
          row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), c))));
        }
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

int Database::run(const std::string& sql, const std::vector<SqlValue>& params) {
  query(sql, params);
  // SQLite counts the latest INSERT, UPDATE or DELETE, so the result has meaning only for those
  // statements.
  return sqlite3_changes(db_.get());
}

std::optional<std::string> textAt(const SqlRow& row, std::size_t i) {
  // An integer gives nothing as well, and an index beyond the row throws std::out_of_range.
  if (const auto* text = std::get_if<std::string>(&row.at(i))) return *text;
  return std::nullopt;
}

std::int64_t intAt(const SqlRow& row, std::size_t i) {
  if (const auto* number = std::get_if<std::int64_t>(&row.at(i))) return *number;
  return 0;
}

}  // namespace tavrin::backend
