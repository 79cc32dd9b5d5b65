#pragma once
// The store on PostgreSQL, for several service instances sharing one database: every piece of state
// (records, password hashes, tokens) lives in the database. Connections come from a pool; one lost with
// the database is dropped, the request gets a 503, and the next request connects afresh.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/store/PgConnection.h"
#include "service/store/Store.h"

namespace service {

class PgStore : public Store {
 public:
  static constexpr int kSchemaVersion = 3;

  // Connects, creates or checks the schema; throws std::runtime_error when the database cannot be used.
  PgStore(std::string conninfo, std::size_t poolSize);

  std::optional<UserRecord> createUser(const NewUser& user, std::int64_t nowMs) override;
  std::optional<UserRecord> findUser(const std::string& id) override;
  bool userExists(const std::string& id) override;
  std::optional<UserRecord> updateUser(const std::string& id, const UserChanges& changes,
                                       std::int64_t nowMs) override;
  bool deleteUser(const std::string& id) override;
  std::vector<UserRecord> queryUsers(const UserQuery& query) override;

  std::optional<Credentials> credentials(const std::string& username) override;
  void saveToken(const AccessToken& token) override;
  std::optional<std::string> tokenUser(const std::string& token, std::int64_t nowMs) override;
  bool deleteToken(const std::string& token) override;
  std::int64_t pruneTokens(std::int64_t nowMs) override;

  std::optional<std::int64_t> reserveAttempt(const std::vector<AttemptLimit>& limits, std::int64_t nowMs) override;
  void releaseAttempt(const std::vector<AttemptLimit>& limits, std::int64_t nowMs) override;
  void pruneAttempts(std::int64_t olderThanMs) override;
  void rememberLoginAddress(const std::string& username, const std::string& address, std::int64_t nowMs) override;
  bool knownLoginAddress(const std::string& username, const std::string& address, std::int64_t sinceMs) override;
  void pruneLoginAddresses(std::int64_t olderThanMs) override;
  void setPasswordHash(const std::string& userId, const std::string& passwordHash) override;

  std::vector<std::string> integrityProblems() override;
  std::optional<std::string> problem() override;

 private:
  class Lease;
  // Runs one statement on a pooled connection; connection loss becomes StoreUnavailable.
  PgResult exec(const std::string& sql, const PgParams& params);
  void prepareSchema();
  // Runs f(connection) in one transaction on one pooled connection.
  template <class F>
  void transaction(F&& f);

  const std::string m_conninfo;
  const std::size_t m_poolSize;
  std::mutex m_mutex;
  std::condition_variable m_returned;
  std::vector<std::unique_ptr<PgConnection>> m_idle;
  std::size_t m_open = 0;
};

}  // namespace service
