#pragma once
// One SQLite connection, with a cache of its prepared statements.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "service/store/SqliteStatement.h"

namespace service {

class SqliteDatabase {
 public:
  // Opens (creating if asked) the file in WAL mode with full sync, so a commit is durable when it returns.
  SqliteDatabase(const std::string& path, bool create);

  void exec(std::string_view sql);
  // A statement prepared once per connection; reset and ready to bind. Use it from one thread at a time.
  SqliteStatement& statement(const std::string& sql);
  sqlite3* handle() const { return m_db.get(); }

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  // Declared first so the statements are finalised before the connection closes.
  std::unique_ptr<sqlite3, Close> m_db;
  std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> m_statements;
};

// Resets a cached statement when the scope that used it ends, also on an exception.
class StatementUse {
 public:
  explicit StatementUse(SqliteStatement& s) : m_s(s) {}
  ~StatementUse() { m_s.reset(); }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  SqliteStatement* operator->() const { return &m_s; }
  SqliteStatement& operator*() const { return m_s; }

 private:
  SqliteStatement& m_s;
};

}  // namespace service
