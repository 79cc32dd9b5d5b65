#pragma once
// The embedded store: one SQLite file in WAL mode. Reads use a pool of connections in parallel;
// writes go through the one writer, which commits them in groups.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/store/GroupCommit.h"
#include "service/store/SqliteCheckpointer.h"
#include "service/store/SqliteDatabase.h"
#include "service/store/SqliteFileIdentity.h"
#include "service/store/Store.h"

namespace service {

class SqliteStore : public Store {
 public:
  // Opens or creates the file (a new file is logged with its path) and checks it cheaply; throws
  // std::runtime_error when it cannot be used or cannot be written.
  explicit SqliteStore(const std::string& path);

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

  // Writes a consistent copy of the database, as one transaction saw it, to a file that does not exist yet;
  // safe while the service writes. Throws StoreUnavailable when the copy cannot be written.
  void backupTo(const std::string& file);
  std::optional<std::string> problem() override;
  // The file checks every time; the database's own answer when one came within the last second.
  QuickVerdict quickProblem() override;

 private:
  class Reader;
  std::optional<std::string> fileProblem() const;
  std::atomic<std::int64_t> m_answeredAtMs{0};  // steady clock; 0: not since the start or the last failure
  template <class F>
  auto read(F&& f);
  template <class F>
  void write(F&& f);

  const std::string m_path;
  std::unique_ptr<SqliteFileIdentity> m_file;
  std::mutex m_readersMutex;
  std::vector<std::unique_ptr<SqliteDatabase>> m_idleReaders;
  std::unique_ptr<SqliteCheckpointer> m_checkpointer;
  std::unique_ptr<GroupCommit> m_writer;  // after the checkpointer: it goes first and calls it to the last commit
};

}  // namespace service
