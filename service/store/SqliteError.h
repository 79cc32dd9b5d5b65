#pragma once
// A failed SQLite call, with the result code so callers can tell a broken constraint from the rest.
#include <stdexcept>
#include <string>

namespace service {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
  int code() const { return m_code; }
  bool isConstraint() const { return (m_code & 0xff) == 19; }  // SQLITE_CONSTRAINT

 private:
  int m_code;
};

}  // namespace service
