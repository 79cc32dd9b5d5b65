#include "service/store/PgConnection.h"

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
  return checked(PQexecParams(m_conn.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                              nullptr, nullptr, 0));
}

void PgConnection::script(const std::string& sql) { checked(PQexec(m_conn.get(), sql.c_str())); }

PgResult PgConnection::checked(PGresult* raw) {
  PgResult result(raw);
  const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
  const std::string sqlState = state ? state : "";
  const bool lost = !healthy() || transient(sqlState) || sqlState.empty();
  throw PgError(raw ? PQresultErrorMessage(raw) : PQerrorMessage(m_conn.get()), sqlState, lost);
}

}  // namespace service
