/*
 * Wraps one prepared SQLite statement through its life: the constructor compiles the SQL, the bind
 * calls fill its parameters from left to right, step runs it row by row, and the column readers
 * copy values out of the current row. The counter m_next links the bind calls, so a statement used
 * again needs reset first.
 */
#include "service/store/SqliteStatement.h"

#include "service/store/SqliteError.h"

namespace service {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : m_db(db) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                                    nullptr);
  m_stmt.reset(raw);
  if (rc != SQLITE_OK) throw SqliteError(rc, std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
}

SqliteStatement& SqliteStatement::bind(std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may go before step
  // runs.
  sqlite3_bind_text(m_stmt.get(), m_next++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

SqliteStatement& SqliteStatement::bind(std::int64_t value) {
  sqlite3_bind_int64(m_stmt.get(), m_next++, value);
  return *this;
}

// An absent value is bound as NULL and still takes its place, so later parameters don't shift.
SqliteStatement& SqliteStatement::bind(const std::optional<std::string>& text) {
  if (text) return bind(std::string_view(*text));
  sqlite3_bind_null(m_stmt.get(), m_next++);
  return *this;
}

SqliteStatement& SqliteStatement::bind(const std::optional<std::int64_t>& value) {
  if (value) return bind(*value);
  sqlite3_bind_null(m_stmt.get(), m_next++);
  return *this;
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(m_stmt.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Code and message belong to the connection and later calls on it may replace them, so both are
  // taken before the reset.
  const int code = sqlite3_extended_errcode(m_db);
  const std::string message = sqlite3_errmsg(m_db);
  sqlite3_reset(m_stmt.get());
  throw SqliteError(code, message);
}

void SqliteStatement::reset() {
  sqlite3_reset(m_stmt.get());
  sqlite3_clear_bindings(m_stmt.get());
  m_next = 1;
}

std::string SqliteStatement::text(int column) const {
  // The pointer lasts only until the next step or reset, hence the copy. NULL reads as an empty
  // string; optionalText tells the two apart.
  const auto* p = sqlite3_column_text(m_stmt.get(), column);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(m_stmt.get(), column)) : std::string();
}

std::optional<std::string> SqliteStatement::optionalText(int column) const {
  if (sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(m_stmt.get(), column); }

std::optional<std::int64_t> SqliteStatement::optionalInteger(int column) const {
  if (sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL) return std::nullopt;
  return integer(column);
}

}  // namespace service
