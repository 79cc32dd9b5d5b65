/*
 * Opens a SQLite connection, sets it up for durable commits and turns failed calls into
 * SqliteError. Statements are prepared on first use and cached by their exact SQL text, so two
 * overlapping uses of the same text would share one statement.
 */
#include "service/store/SqliteDatabase.h"

#include "service/store/SqliteError.h"

namespace service {

SqliteDatabase::SqliteDatabase(const std::string& path, bool create) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // SQLite usually hands out a handle even when opening fails, so it is owned before the check and
  // closed if this throws.
  m_db.reset(raw);
  if (rc != SQLITE_OK)
    throw SqliteError(rc, "cannot open database '" + path + "': " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  sqlite3_extended_result_codes(m_db.get(), 1);
  sqlite3_busy_timeout(m_db.get(), 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=FULL");
  exec("PRAGMA foreign_keys=ON");
}

void SqliteDatabase::exec(std::string_view sql) {
  const std::string text(sql);
  char* error = nullptr;
  const int rc = sqlite3_exec(m_db.get(), text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw SqliteError(sqlite3_extended_errcode(m_db.get()), message);
  }
}

SqliteStatement& SqliteDatabase::statement(const std::string& sql) {
  auto it = m_statements.find(sql);
  if (it == m_statements.end())
    it = m_statements.emplace(sql, std::make_unique<SqliteStatement>(m_db.get(), sql)).first;
  // The map holds pointers, so this reference stays valid as more statements are added.
  return *it->second;
}

}  // namespace service
