#pragma once
// Where the service keeps its state: user records, password hashes and access tokens.
// Every write returns only once it is durable.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/store/AttemptLimit.h"
#include "service/store/UserRecord.h"

namespace service {

// The store cannot serve now (disk failure, lost database connection); requests get a 503.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;

  // The new record, or none when the user name is taken.
  virtual std::optional<UserRecord> createUser(const NewUser& user, std::int64_t nowMs) = 0;
  virtual std::optional<UserRecord> findUser(const std::string& id) = 0;
  virtual bool userExists(const std::string& id) = 0;
  // The record as now stored, or none when there is no such record.
  virtual std::optional<UserRecord> updateUser(const std::string& id, const UserChanges& changes,
                                               std::int64_t nowMs) = 0;
  virtual bool deleteUser(const std::string& id) = 0;
  virtual std::vector<UserRecord> queryUsers(const UserQuery& query) = 0;

  // Runs proved by a replay. Each user keeps the newest kRunsKept and, whatever its age, the run of the
  // verified best: the highest height, the earliest of equals.
  static constexpr int kRunsKept = 16;
  // Keeps a replayed run; the user's verified best becomes it when it is higher. The record as now stored,
  // or none when there is no such user (nothing kept).
  virtual std::optional<UserRecord> saveRun(const std::string& userId, std::int64_t height, const std::string& record,
                                            std::int64_t nowMs) = 0;
  // The user's runs, newest first.
  virtual std::vector<StoredRun> userRuns(const std::string& userId) = 0;
  // The run of the user's verified best, if any.
  virtual std::optional<StoredRun> bestRun(const std::string& userId) = 0;
  // After a run was replayed again: its height now (none: refused) and the user's best made anew from
  // the runs. The user's record as now stored, or none when there is no such run.
  virtual std::optional<UserRecord> recheckRun(std::int64_t runId, std::optional<std::int64_t> height,
                                               std::int64_t nowMs) = 0;

  virtual std::optional<Credentials> credentials(const std::string& username) = 0;
  virtual void saveToken(const AccessToken& token) = 0;
  // The user id of a token that exists and has not expired.
  virtual std::optional<std::string> tokenUser(const std::string& token, std::int64_t nowMs) = 0;
  virtual bool deleteToken(const std::string& token) = 0;
  // Removes the tokens expired at nowMs; returns how many.
  virtual std::int64_t pruneTokens(std::int64_t nowMs) = 0;

  // Attempts (logins, registrations) are counted here, not in one process, so that every instance on a
  // shared store sees them. Counts one attempt under every limit when each of them allows one at nowMs,
  // as one atomic step; none when it was counted, else the earliest time at which it could be, and then
  // nothing is counted.
  virtual std::optional<std::int64_t> reserveAttempt(const std::vector<AttemptLimit>& limits, std::int64_t nowMs) = 0;
  // Gives back one attempt reserved under these limits.
  virtual void releaseAttempt(const std::vector<AttemptLimit>& limits, std::int64_t nowMs) = 0;
  // Forgets the counts whose window opened before olderThanMs.
  virtual void pruneAttempts(std::int64_t olderThanMs) = 0;

  // The client addresses from which a user name has logged in, so that its owner can be told from strangers.
  virtual void rememberLoginAddress(const std::string& username, const std::string& address, std::int64_t nowMs) = 0;
  // True when username logged in from address at sinceMs or later.
  virtual bool knownLoginAddress(const std::string& username, const std::string& address, std::int64_t sinceMs) = 0;
  virtual void pruneLoginAddresses(std::int64_t olderThanMs) = 0;

  // A new hash of the user's password (a stronger scheme than the one it was stored with).
  virtual void setPasswordHash(const std::string& userId, const std::string& passwordHash) = 0;

  // The full integrity check of what is stored; one line per problem, none when all is sound.
  virtual std::vector<std::string> integrityProblems() = 0;

  // Why the store cannot serve now (no answer, the database file gone or replaced), or none when it can.
  virtual std::optional<std::string> problem() = 0;
  // What problem() would say, when it can be told without waiting on the database (cheap enough for every
  // health check on a connection's own thread); known false when only asking the database tells.
  struct QuickVerdict {
    bool known = false;
    std::optional<std::string> problem;
  };
  virtual QuickVerdict quickProblem() { return {}; }
};

}  // namespace service
