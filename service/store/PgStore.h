#pragma once
// The store on PostgreSQL, for several service instances sharing one database: every piece of state
// (records, password hashes, tokens) lives in the database. Connections come from a pool (PgPool).
//
// A statement that fails because its connection was lost runs once more on a fresh connection when that
// cannot apply it twice: when it never left this process, or when running it twice leaves the same
// state as running it once (a read, an update to absolute values, a delete). Others get a 503.
//
// The service may start before its database: the schema is then prepared in the background, with a
// growing pause between tries, and until it is, every statement fails as unavailable.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/store/PgConnection.h"
#include "service/store/PgPool.h"
#include "service/store/Store.h"

namespace service {

class PgStore : public Store {
 public:
  static constexpr int kSchemaVersion = 4;

  // Connects, creates or checks the schema. Throws when the database answers but can never be used as
  // it is (a schema of another version). Every failure to connect counts as the database being away,
  // a refused login included: while it cannot be connected to, it keeps trying in the background.
  PgStore(std::string conninfo, PgPoolSettings pool);
  ~PgStore() override;

  std::optional<UserRecord> createUser(const NewUser& user, std::int64_t nowMs) override;
  std::optional<UserRecord> findUser(const std::string& id) override;
  bool userExists(const std::string& id) override;
  std::optional<UserRecord> updateUser(const std::string& id, const UserChanges& changes,
                                       std::int64_t nowMs) override;
  bool deleteUser(const std::string& id) override;
  std::vector<UserRecord> queryUsers(const UserQuery& query) override;

  std::optional<UserRecord> saveRun(const std::string& userId, std::int64_t height, const std::string& record,
                                    std::int64_t nowMs) override;
  std::vector<StoredRun> userRuns(const std::string& userId) override;
  std::optional<StoredRun> bestRun(const std::string& userId) override;
  std::optional<UserRecord> recheckRun(std::int64_t runId, std::optional<std::int64_t> height, std::int64_t nowMs) override;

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
  // Runs f(connection) in one transaction on one pooled connection; connection loss becomes
  // StoreUnavailable.
  template <class F>
  void transaction(F&& f);
  enum class Repeat { safe, unsafe };  // may the statement run twice?
  // Runs one statement on a pooled connection; connection loss becomes StoreUnavailable.
  PgResult exec(const std::string& sql, const PgParams& params, Repeat repeat);
  PgResult execOn(PgPool::Lease& lease, const std::string& sql, const PgParams& params);
  void prepareSchema();
  void prepareUntilReady();

  PgPool m_pool;
  std::atomic<bool> m_ready{false};
  std::mutex m_waitMutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::thread m_preparer;  // runs only while the database was away at start
};

}  // namespace service
