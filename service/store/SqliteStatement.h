#pragma once
// A prepared SQLite statement; parameters are always bound, never spliced into the SQL text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace service {

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);

  // Binding starts at parameter 1; each call takes the next one.
  SqliteStatement& bind(std::string_view text);
  SqliteStatement& bind(const std::string& text) { return bind(std::string_view(text)); }
  SqliteStatement& bind(std::int64_t value);
  SqliteStatement& bind(const std::optional<std::string>& text);
  SqliteStatement& bind(const std::optional<std::int64_t>& value);

  // True while there is a row; throws SqliteError on failure (a broken constraint included).
  bool step();
  // Clears the bindings and rewinds, ready for the next use.
  void reset();

  std::string text(int column) const;
  std::optional<std::string> optionalText(int column) const;
  std::int64_t integer(int column) const;
  std::optional<std::int64_t> optionalInteger(int column) const;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  sqlite3* m_db;
  std::unique_ptr<sqlite3_stmt, Finalize> m_stmt;
  int m_next = 1;
};

}  // namespace service
