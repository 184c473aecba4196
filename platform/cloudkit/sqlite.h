#pragma once
// Internal: thin RAII wrappers over SQLite that report failures as service errors.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::platform::cloudkit::internal {

/// An open database connection; closed on destruction. A busy database past the wait
/// becomes "zone busy", any other SQLite failure an internal error with SQLite's text.
class Connection {
 public:
  Connection(const std::filesystem::path& file, double busy_timeout_seconds);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), busy_timeout_(other.busy_timeout_) {}
  Connection& operator=(Connection&&) = delete;

  void exec(const char* sql);
  /// Runs `sql`, waiting out a busy database up to the busy time-out even where SQLite itself
  /// gives up at once (two connections switching a new file to WAL together).
  void exec_waiting_for_locks(const char* sql);
  sqlite3* handle() const { return db_; }
  [[noreturn]] void fail(int result) const;

 private:
  sqlite3* db_ = nullptr;
  std::chrono::milliseconds busy_timeout_{0};
};

/// A prepared statement; finalised on destruction. Parameters are bound by position from 1.
class Statement {
 public:
  Statement(Connection& connection, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t number);
  Statement& bind(int index, double number);
  Statement& bind_blob(int index, const std::vector<std::uint8_t>& bytes);

  /// Advances to the next row; false once the statement is done.
  bool step();
  /// Runs a statement that returns no rows, and resets it.
  void run();
  /// Makes the statement ready to run again; bindings stay until replaced.
  void reset();

  std::string text(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::vector<std::uint8_t> blob(int column) const;
  bool is_null(int column) const;

 private:
  Connection& connection_;
  sqlite3_stmt* stmt_ = nullptr;
};

/// A transaction that rolls back unless committed. Immediate transactions take the write
/// lock at once, so two writers never both read a version and then both write.
class Transaction {
 public:
  Transaction(Connection& connection, bool immediate);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace tavrin::platform::cloudkit::internal
