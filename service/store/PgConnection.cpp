#include "service/store/PgConnection.h"

#include <poll.h>

namespace service {
namespace {

// Connection failures, a server shutting down, or one out of resources: the request may work again later.
bool transient(const std::string& state) {
  return state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0 || state.rfind("53", 0) == 0;
}

}  // namespace

std::optional<std::string> PgResult::optionalText(int row, int column) const {
  if (isNull(row, column)) return std::nullopt;
  return text(row, column);
}

std::optional<std::int64_t> PgResult::optionalInteger(int row, int column) const {
  if (isNull(row, column)) return std::nullopt;
  return integer(row, column);
}

long PgResult::affected() const {
  const char* n = PQcmdTuples(m_result.get());
  return (n && *n) ? std::stol(n) : 0;
}

PgConnection::PgConnection(const std::string& conninfo) {
  // A short connect timeout so that a request to a stopped database fails fast instead of hanging.
  const char* keys[] = {"dbname", "connect_timeout", nullptr};
  const char* values[] = {conninfo.c_str(), "3", nullptr};
  // The final 1 lets dbname hold a whole connection string. Later keys win, so the 3 seconds
  // override a connect_timeout inside that string.
  m_conn.reset(PQconnectdbParams(keys, values, 1));
  if (!m_conn || PQstatus(m_conn.get()) != CONNECTION_OK)
    throw PgError(std::string("cannot connect to PostgreSQL: ") + (m_conn ? PQerrorMessage(m_conn.get()) : "no memory"),
                  "08000", true);
}

PgResult PgConnection::exec(const std::string& sql, const PgParams& params) {
  std::vector<const char*> values;
  for (const auto& p : params) {
    // Sent as a C string, the value would end at the NUL: refused (as PostgreSQL refuses it in text).
    if (p && p->find('\0') != std::string::npos)
      throw PgError("a parameter holds the character U+0000, which text cannot store", "22021", false);
    values.push_back(p ? p->c_str() : nullptr);
  }
  // Sent and read apart (what PQexecParams does in one), so that a statement that could not be sent at
  // all is told from one that may have reached the server.
  if (!PQsendQueryParams(m_conn.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                         nullptr, nullptr, 0))
    throw PgError(std::string("cannot send to PostgreSQL: ") + PQerrorMessage(m_conn.get()), "08006", true, true);
  PGresult* last = nullptr;
  while (PGresult* r = PQgetResult(m_conn.get())) {
    if (last) PQclear(last);
    last = r;
  }
  return checked(last);
}

bool PgConnection::stillOpen() {
  for (int look = 0; look < 4; ++look) {
    if (!healthy()) return false;
    pollfd fd{PQsocket(m_conn.get()), POLLIN, 0};
    const int ready = poll(&fd, 1, 0);
    if (ready == 0) return true;  // nothing said since the last statement
    if (ready < 0 || (fd.revents & (POLLERR | POLLNVAL))) return false;
    // The server spoke while no statement ran: a notice, or its goodbye before it closes.
    if (!PQconsumeInput(m_conn.get())) return false;
    if (fd.revents & POLLHUP) return false;
  }
  return healthy();
}

void PgConnection::script(const std::string& sql) { checked(PQexec(m_conn.get(), sql.c_str())); }

PgResult PgConnection::checked(PGresult* raw) {
  PgResult result(raw);
  const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
  const std::string sqlState = state ? state : "";
  // Errors raised by libpq itself carry no SQLSTATE, so an empty one counts as lost. On a healthy
  // connection "53300" is lost too, while "23505" is not.
  const bool lost = !healthy() || transient(sqlState) || sqlState.empty();
  throw PgError(raw ? PQresultErrorMessage(raw) : PQerrorMessage(m_conn.get()), sqlState, lost);
}

}  // namespace service
