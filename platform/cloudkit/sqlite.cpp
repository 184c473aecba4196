/*
 * Wraps a SQLite handle, its prepared statements and its transactions so that failed calls surface
 * as CloudKitError. Statement and Transaction keep a reference to their Connection, which must
 * outlive them, and leave the choice of error to Connection::fail(). A statement is bound,
 * stepped, read column by column and then reset for another run. Destructors ignore the results of
 * their clean-up, because throwing there would end the process.
 */
#include "cloudkit/sqlite.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "cloudkit/cloudkit_error.h"

namespace tavrin::platform::cloudkit::internal {

Connection::Connection(const std::filesystem::path& file, double busy_timeout_seconds) {
  const int result = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (result != SQLITE_OK) fail(result);
  // Results may now carry detail in the higher bits, so comparisons with primary codes mask with
  // 0xFF: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY.
  sqlite3_extended_result_codes(db_, 1);
  busy_timeout_ = std::chrono::milliseconds(std::lround(busy_timeout_seconds * 1000));
  sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout_.count()));
}

Connection::~Connection() { sqlite3_close_v2(db_); }

void Connection::exec(const char* sql) {
  const int result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) fail(result);
}

void Connection::exec_waiting_for_locks(const char* sql) {
  // SQLite skips its busy wait where waiting could deadlock: each of two connections switching a
  // new file to WAL holds the read lock the other needs. One of them gives way; retrying until
  // the time-out lets the other finish first, as the busy wait would for any other write.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + busy_timeout_;
  std::chrono::milliseconds pause{1};
  for (;;) {
    const int result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) return;
    const auto now = Clock::now();
    // Checked after an attempt, so the SQL runs at least once even with a zero time-out.
    if ((result & 0xFF) != SQLITE_BUSY || now >= deadline) fail(result);
    // The pause doubles from 1 ms to 32 and then stays at 50, cut to the time left before the
    // deadline.
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

void Connection::fail(int result) const {
  const int primary = result & 0xFF;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw CloudKitError(ErrorCode::ZoneBusy);
  // Without a handle only the general text for the code is available.
  const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
  throw CloudKitError(ErrorCode::InternalError, std::string("CloudKit storage failed: ") + message);
}

Statement::Statement(Connection& connection, const char* sql) : connection_(connection) {
  const int result = sqlite3_prepare_v2(connection.handle(), sql, -1, &stmt_, nullptr);
  if (result != SQLITE_OK) connection.fail(result);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
  const int result = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (result != SQLITE_OK) connection_.fail(result);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
  const int result = sqlite3_bind_int64(stmt_, index, number);
  if (result != SQLITE_OK) connection_.fail(result);
  return *this;
}

Statement& Statement::bind(int index, double number) {
  const int result = sqlite3_bind_double(stmt_, index, number);
  if (result != SQLITE_OK) connection_.fail(result);
  return *this;
}

Statement& Statement::bind_blob(int index, const std::vector<std::uint8_t>& bytes) {
  // A zero-length blob must still be a blob, not NULL, so an empty asset stays an asset.
  const int result = sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                                         bytes.size(), SQLITE_TRANSIENT);
  if (result != SQLITE_OK) connection_.fail(result);
  return *this;
}

bool Statement::step() {
  const int result = sqlite3_step(stmt_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  connection_.fail(result);
}

void Statement::run() {
  while (step()) {
  }
  reset();
}

// The result is ignored because it repeats the failure of the last step, which step() has already
// thrown.
void Statement::reset() { sqlite3_reset(stmt_); }

std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The size is asked for after the text, since conversion to UTF-8 can change it; using it keeps
  // embedded zero bytes.
  return data == nullptr ? std::string() : std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::vector<std::uint8_t> Statement::blob(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  // SQLite returns null for a zero-length blob as well as for NULL, so only is_null() tells them
  // apart.
  return data == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(data, data + size);
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Transaction::Transaction(Connection& connection, bool immediate) : connection_(connection) {
  // If BEGIN fails, the constructor throws and the destructor does not run, so no stray ROLLBACK
  // follows.
  connection.exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (open_) sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  connection_.exec("COMMIT");
  // Cleared only after COMMIT succeeded; a COMMIT refused as busy leaves the transaction to be
  // rolled back.
  open_ = false;
}

}  // namespace tavrin::platform::cloudkit::internal
