#pragma once
// A small RAII layer over one SQLite connection. Every value reaches SQL as a bound parameter.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrin::backend {

/// One bindable value: NULL, an integer or a text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

/// A result row, column values in select order.
using SqlRow = std::vector<SqlValue>;

/// One open SQLite database. Not thread-safe: callers serialise access.
class Database {
 public:
  /// Opens (creating if needed) the file at `path`; throws std::runtime_error with SQLite's text.
  explicit Database(const std::string& path);

  /// Runs one or more statements that take no parameters.
  void exec(const std::string& sql);
  /// Runs one statement with bound parameters and returns every row.
  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params = {});
  /// Runs one statement with bound parameters; returns the number of changed rows.
  int run(const std::string& sql, const std::vector<SqlValue>& params = {});

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Closer> db_;
};

/// The text in `row[i]`, or nothing for NULL.
std::optional<std::string> textAt(const SqlRow& row, std::size_t i);
/// The integer in `row[i]` (0 for NULL).
std::int64_t intAt(const SqlRow& row, std::size_t i);

/// Runs `body` inside BEGIN IMMEDIATE ... COMMIT, rolling back when it throws.
template <typename Body>
auto inTransaction(Database& db, Body&& body) {
  db.exec("BEGIN IMMEDIATE");
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      db.exec("COMMIT");
    } else {
      auto result = body();
      db.exec("COMMIT");
      return result;
    }
  } catch (...) {
    db.exec("ROLLBACK");
    throw;
  }
}

}  // namespace tavrin::backend
