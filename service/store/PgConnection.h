#pragma once
// One PostgreSQL connection (libpq). Statements are always sent with their parameters apart from the SQL.
#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace service {

// A statement's result; rows and columns are read as text, as the text protocol sends them.
class PgResult {
 public:
  explicit PgResult(PGresult* r) : m_result(r) {}
  int rows() const { return PQntuples(m_result.get()); }
  std::string text(int row, int column) const { return PQgetvalue(m_result.get(), row, column); }
  bool isNull(int row, int column) const { return PQgetisnull(m_result.get(), row, column) == 1; }
  std::int64_t integer(int row, int column) const { return std::stoll(text(row, column)); }
  std::optional<std::string> optionalText(int row, int column) const;
  std::optional<std::int64_t> optionalInteger(int row, int column) const;
  long affected() const;

 private:
  struct Clear {
    void operator()(PGresult* r) const { PQclear(r); }
  };
  std::unique_ptr<PGresult, Clear> m_result;
};

// A failed statement. lost() means the connection is gone (the database stopped or was cut off);
// unsent() that the statement never left this process, so the server cannot have run it.
class PgError : public std::runtime_error {
 public:
  PgError(const std::string& message, std::string sqlState, bool lost, bool unsent = false)
      : std::runtime_error(message), m_state(std::move(sqlState)), m_lost(lost), m_unsent(unsent) {}
  const std::string& sqlState() const { return m_state; }
  bool lost() const { return m_lost; }
  bool unsent() const { return m_unsent; }

 private:
  std::string m_state;
  bool m_lost;
  bool m_unsent;
};

using PgParams = std::vector<std::optional<std::string>>;

class PgConnection {
 public:
  // Throws PgError (lost) when the database cannot be reached.
  explicit PgConnection(const std::string& conninfo);

  PgResult exec(const std::string& sql, const PgParams& params = {});
  // Several statements with no parameters (the schema).
  void script(const std::string& sql);
  bool healthy() const { return PQstatus(m_conn.get()) == CONNECTION_OK; }
  // Whether the server still holds this connection, from what has arrived on its socket: a server that
  // ends a connection (shutting down, an operator ending the backend) sends its goodbye and closes it.
  // Costs a poll, not a round trip; a connection cut off without a word still looks open.
  bool stillOpen();

 private:
  struct Finish {
    void operator()(PGconn* c) const { PQfinish(c); }
  };
  PgResult checked(PGresult* raw);
  std::unique_ptr<PGconn, Finish> m_conn;
};

}  // namespace service
