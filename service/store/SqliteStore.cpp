/*
 * Stores users, runs, access tokens, attempt counts and login addresses in one SQLite file. The
 * data methods put their SQL in a lambda and hand it to read(), which lends it a pooled
 * connection, or to write(), which first checks that the path still leads to the opened file and
 * then passes the lambda to the single writer. Write lambdas leave their results in variables
 * captured by reference. Both helpers turn SqliteError into StoreUnavailable. The constructor
 * prepares the file and schema before it notes the file's identity, attaches the checkpointer to
 * the writer connection, and only then gives that connection to GroupCommit.
 */
#include "service/store/SqliteStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/Digest.h"
#include "platform/core/Log.h"
#include "service/store/SqliteError.h"
#include "service/store/SqliteSchema.h"

namespace service {
namespace {

// 67108864 bytes, the size of 16384 pages of 4 KiB: the same point from which the constructor lets
// the log start over.
constexpr std::int64_t kLogFileLimitBytes = 64LL * 1024 * 1024;
// The order is a contract with readUser(), which reads by position: a column added or moved here
// has to move there too. The RETURNING clauses use this list as well.
constexpr const char* kColumns = "id, email, score, diamond, created_ms, updated_ms, verified, best_run";
// Read by position in readRun(). bestRun() spells out the same columns in the same order with a
// table prefix, so a change here belongs in three places.
constexpr const char* kRunColumns = "id, user_id, height, record, created_ms, checked_ms";
// The user's best made anew from the runs: the highest height, the earliest of equals.
constexpr const char* kRefreshBest =
    "UPDATE users SET (verified, best_run) = (SELECT height, id FROM runs WHERE runs.user_id = users.id AND height IS "
    "NOT NULL ORDER BY height DESC, id ASC LIMIT 1) WHERE id = ?";
// Past the newest kRunsKept, only the best's run stays.
constexpr const char* kPruneRuns =
    "DELETE FROM runs WHERE user_id = ?1 AND id NOT IN (SELECT id FROM runs WHERE user_id = ?1 ORDER BY id DESC LIMIT "
    "?2) AND id IS NOT (SELECT best_run FROM users WHERE id = ?1)";

// Expects a statement standing on a row selected with kColumns. The optional fields are the
// columns that may be NULL, such as the verified best of a user with no proven run.
UserRecord readUser(const SqliteStatement& s) {
  UserRecord u;
  u.id = s.text(0);
  u.email = s.optionalText(1);
  u.score = s.optionalInteger(2);
  u.diamond = s.optionalInteger(3);
  u.createdMs = s.integer(4);
  u.updatedMs = s.integer(5);
  u.verified = s.optionalInteger(6);
  u.bestRun = s.optionalInteger(7);
  return u;
}

StoredRun readRun(const SqliteStatement& s) {
  StoredRun r;
  r.id = s.integer(0);
  r.userId = s.text(1);
  r.height = s.optionalInteger(2);
  r.record = s.text(3);
  r.createdMs = s.integer(4);
  r.checkedMs = s.integer(5);
  return r;
}

// Takes the connection as a parameter so that it also works inside a write, where it sees the
// changes the same transaction has made so far.
std::optional<UserRecord> userIn(SqliteDatabase& db, const std::string& id) {
  StatementUse s(db.statement(std::string("SELECT ") + kColumns + " FROM users WHERE id = ?"));
  s->bind(id);
  if (!s->step()) return std::nullopt;
  return readUser(*s);
}

// For statements with one parameter and no result rows: a single step then carries out the whole
// change.
void run(SqliteDatabase& db, const char* sql, const std::string& userId) {
  StatementUse s(db.statement(sql));
  s->bind(userId);
  s->step();
}

// Column names come from this fixed table, never from the request.
const char* orderColumn(OrderKey key) {
  switch (key) {
    case OrderKey::Id: return "id";
    case OrderKey::Email: return "email";
    case OrderKey::Score: return "score";
    case OrderKey::Verified: return "verified";
    case OrderKey::Diamond: return "diamond";
    case OrderKey::Updated: return "updated_ms";
    // seq is the integer primary key, and SQLite gives a new row one more than the largest in use,
    // so it stands for the order of creation without an index of its own.
    case OrderKey::Created: break;
  }
  return "seq";
}

// Ties are broken by seq in the same direction, so that rows with equal values keep a fixed order
// and pages neither repeat nor skip them. By score, descending, the text ends in "ORDER BY score
// DESC, seq DESC LIMIT ? OFFSET ?"; SQLite sorts NULL lowest, so users without a score come last
// there. Seven columns and two directions give at most 14 texts, which bounds what the statement
// cache holds for this query.
std::string querySql(const UserQuery& q) {
  const char* dir = q.descending ? " DESC" : " ASC";
  return std::string("SELECT ") + kColumns + " FROM users ORDER BY " + orderColumn(q.order) + dir + ", seq" + dir +
         " LIMIT ? OFFSET ?";
}

// The file holds password hashes: readable by the service's user alone, whatever the umask. SQLite gives
// the log and the lock file (-wal, -shm) the mode of the database file when it makes them.
void createPrivately(const std::string& path) {
  // O_EXCL makes the call fail when the path exists, so an existing file is never opened here or
  // given another mode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return;  // made meanwhile by another process; its mode is its own
    throw std::runtime_error("cannot open database '" + path + "' to create it: " + std::strerror(errno));
  }
  const int changed = ::fchmod(fd, 0600);  // the umask may have taken bits away, never added any; made sure
  ::close(fd);
  if (changed != 0) throw std::runtime_error("cannot set the mode of the database '" + path + "': " + std::strerror(errno));
}

}  // namespace

// Borrows an idle read connection (or opens one) and gives it back when done.
class SqliteStore::Reader {
 public:
  // The lock covers only the look into the pool. A new connection is opened after it is released,
  // so a slow open does not hold up other readers. If opening throws, the destructor does not run
  // and no empty pointer reaches the pool.
  explicit Reader(SqliteStore& store) : m_store(store) {
    {
      const std::lock_guard lock(store.m_readersMutex);
      if (!store.m_idleReaders.empty()) {
        m_db = std::move(store.m_idleReaders.back());
        store.m_idleReaders.pop_back();
      }
    }
    if (!m_db) m_db = std::make_unique<SqliteDatabase>(store.m_path, false);
  }
  // Runs after the lambda's own locals are gone, so its StatementUse has already reset the
  // statement and the pooled connection holds no old snapshot that would keep log frames from
  // being copied. The pool grows to the largest number of readers active at once.
  ~Reader() {
    const std::lock_guard lock(m_store.m_readersMutex);
    m_store.m_idleReaders.push_back(std::move(m_db));
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  SqliteDatabase& db() { return *m_db; }

 private:
  SqliteStore& m_store;
  std::unique_ptr<SqliteDatabase> m_db;
};

// The return type is deduced from the lambda, so this definition has to stand before its uses. The
// result is returned by value, and must not refer to the connection, which another thread may
// borrow next. Exceptions other than SqliteError pass through unchanged.
template <class F>
auto SqliteStore::read(F&& f) {
  try {
    Reader reader(*this);
    return f(reader.db());
  } catch (const SqliteError& e) {
    throw StoreUnavailable(e.what());
  }
}

template <class F>
void SqliteStore::write(F&& f) {
  // A write to a file that is no longer the database's would be acknowledged and then lost.
  if (const auto why = m_file->changed()) throw StoreUnavailable(*why);
  // Returns nothing: callers look at their captured variables afterwards, which keep their initial
  // value when the lambda finds nothing to do.
  try {
    m_writer->run(std::forward<F>(f));
  } catch (const SqliteError& e) {
    throw StoreUnavailable(e.what());
  }
}

SqliteStore::SqliteStore(const std::string& path) : m_path(path) {
  struct stat st {};
  // Asked before SQLite opens the path, since opening with create set would make the file and hide
  // that it was missing.
  const bool existed = stat(path.c_str(), &st) == 0;
  if (existed && SqliteFileIdentity::readOnly(path))
    throw std::runtime_error("the database '" + path + "' is read-only; the service needs to write it");
  if (!existed) {
    platform::Log::info("store: no database at '" + path + "'; creating a new one");
    // Leaves an empty file with the right mode for SQLite to open; prepare() then finds version 0
    // and no tables, and creates them.
    createPrivately(path);
  }
  auto db = std::make_unique<SqliteDatabase>(path, true);
  // SQLite may fall back to a read-only connection when it cannot open a file for writing, and
  // reports no error for it, so the mode is asked for here.
  if (sqlite3_db_readonly(db->handle(), "main") == 1)
    throw std::runtime_error("the database '" + path + "' can only be opened read-only; the service needs to write it");
  try {
    SqliteSchema::prepare(*db);
    // A write lock and an empty transaction: the log and the lock files can be written too.
    db->exec("BEGIN IMMEDIATE");
    db->exec("COMMIT");
  } catch (const SqliteError& e) {
    throw std::runtime_error("the database '" + path + "' cannot be used: " + e.what());
  }
  // Taken only after the file exists and its schema is accepted; changed() compares the path with
  // this from now on.
  m_file = std::make_unique<SqliteFileIdentity>(path);
  db->exec("PRAGMA cache_size=-65536");  // 64 MiB for the writer: updates land all over a big table
  // When the log starts over, the file is cut back to this.
  db->exec("PRAGMA journal_size_limit=" + std::to_string(kLogFileLimitBytes));
  // The checkpointer copies the log into the database file for every 2 MiB of it; the log starts over
  // from 64 MiB, as soon as no more than 1 MiB of it is left to copy (the writer's share, which stalls
  // the commits behind it and so should come seldom). Past 256 MiB (copies falling behind a slow disk, a
  // reader holding an old snapshot) the writer waits for the checkpointer and copies what it can itself.
  // (The checkpointer's hook on the writer also turns off SQLite's own checkpoints.)
  m_checkpointer = std::make_unique<SqliteCheckpointer>(
      path, SqliteCheckpointer::Sizes{512, 16384, 256, 65536}, std::chrono::milliseconds(5));
  // Has to come before the connection is moved into GroupCommit. The move hands over the pointer
  // only, so the hooked handle stays the same.
  m_checkpointer->watch(db->handle());
  // The callback uses m_checkpointer through this, so the checkpointer has to exist for as long as
  // the writer can call it.
  m_writer = std::make_unique<GroupCommit>(std::move(db),
                                           [this](SqliteDatabase& writer) { m_checkpointer->afterCommit(writer); });
}

namespace {

// How long a successful answer noted by problem() lets quickProblem() report no problem without a
// query.
constexpr std::int64_t kAnswerKeptMs = 1000;

// The steady clock does not jump when the system time is set, so the age of an answer cannot turn
// negative or leap ahead.
std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Looks at the file only and runs no SQL, which keeps it cheap enough for quickProblem().
std::optional<std::string> SqliteStore::fileProblem() const {
  if (auto why = m_file->changed()) return why;
  if (SqliteFileIdentity::readOnly(m_path)) return "the database file '" + m_path + "' has been made read-only";
  return std::nullopt;
}

// Never queries the database. It reports a file problem at once, or no problem if problem() got
// its answer under 1000 ms ago; otherwise the verdict is left at its defaults. An answer noted at
// 5000 still counts at 5999 and no longer at 6000.
Store::QuickVerdict SqliteStore::quickProblem() {
  if (auto why = fileProblem()) return {true, std::move(why)};
  // Read once into a local, so that the test for zero and the subtraction see the same value even
  // if problem() stores a new one in between. Zero means there is no good answer to rely on.
  const std::int64_t answeredAt = m_answeredAtMs;
  if (answeredAt != 0 && steadyMs() - answeredAt < kAnswerKeptMs) return {true, std::nullopt};
  return {};
}

std::optional<std::string> SqliteStore::problem() {
  if (auto why = fileProblem()) return why;
  try {
    read([](SqliteDatabase& db) {
      // An empty table is a good answer too: what counts is that the step does not throw.
      StatementUse s(db.statement("SELECT 1 FROM users LIMIT 1"));
      s->step();
      return true;
    });
  } catch (const std::exception& e) {
    // Withdraws the last good answer, so quickProblem() does not go on reporting it for the rest
    // of its second.
    m_answeredAtMs = 0;
    return std::string("the database does not answer: ") + e.what();
  }
  m_answeredAtMs = steadyMs();
  return std::nullopt;
}

// Returns none when the user name is taken. Both times start as nowMs.
std::optional<UserRecord> SqliteStore::createUser(const NewUser& user, std::int64_t nowMs) {
  std::optional<UserRecord> created;
  write([&](SqliteDatabase& db) {
    StatementUse s(db.statement(std::string("INSERT INTO users (id, username, password_hash, email, score, diamond, "
                                            "created_ms, updated_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING ") +
                                kColumns));
    s->bind(platform::randomHex(12)).bind(user.username).bind(user.passwordHash);
    s->bind(user.email).bind(user.score).bind(user.diamond).bind(nowMs).bind(nowMs);
    try {
      // The first step inserts the row and yields it through RETURNING; the second runs the
      // statement to its end. A broken UNIQUE constraint undoes only this statement, so the
      // transaction goes on. The catch tells the user name from other constraints by the column
      // named in SQLite's message, which therefore has to stay part of the exception's text.
      if (s->step()) created = readUser(*s);
      s->step();
    } catch (const SqliteError& e) {
      // A taken user name is an answer, not a failure; anything else is.
      if (!e.isConstraint() || std::string(e.what()).find("users.username") == std::string::npos) throw;
    }
  });
  return created;
}

std::optional<UserRecord> SqliteStore::findUser(const std::string& id) {
  return read([&](SqliteDatabase& db) { return userIn(db, id); });
}

bool SqliteStore::userExists(const std::string& id) {
  return read([&](SqliteDatabase& db) {
    StatementUse s(db.statement("SELECT 1 FROM users WHERE id = ?"));
    s->bind(id);
    return s->step();
  });
}

// An absent change is bound as NULL, and coalesce then keeps the stored value: with only a score
// of 50 given, email and diamond stay as they were. So a field cannot be cleared this way.
// updated_ms moves even when no field is given; an unknown id returns none.
std::optional<UserRecord> SqliteStore::updateUser(const std::string& id, const UserChanges& changes,
                                                  std::int64_t nowMs) {
  std::optional<UserRecord> updated;
  write([&](SqliteDatabase& db) {
    StatementUse s(db.statement(std::string("UPDATE users SET email = coalesce(?, email), score = coalesce(?, score), "
                                            "diamond = coalesce(?, diamond), updated_ms = ? WHERE id = ? RETURNING ") +
                                kColumns));
    s->bind(changes.email).bind(changes.score).bind(changes.diamond).bind(nowMs).bind(id);
    if (s->step()) updated = readUser(*s);
    s->step();
  });
  return updated;
}

bool SqliteStore::deleteUser(const std::string& id) {
  bool deleted = false;
  write([&](SqliteDatabase& db) {
    StatementUse s(db.statement("DELETE FROM users WHERE id = ?"));
    s->bind(id);
    s->step();
    // Counts only the rows the DELETE itself removed, not those a cascade takes along, and has to
    // be read before another statement changes rows on this connection. Attempts and login
    // addresses do not refer to users, so their rows remain.
    deleted = sqlite3_changes(db.handle()) > 0;
  });
  return deleted;
}

std::vector<UserRecord> SqliteStore::queryUsers(const UserQuery& query) {
  return read([&](SqliteDatabase& db) {
    StatementUse s(db.statement(querySql(query)));
    // Bound in the order of the placeholders, LIMIT before OFFSET: a limit of 20 with a skip of 40
    // gives rows 41 to 60.
    s->bind(static_cast<std::int64_t>(query.limit)).bind(query.skip);
    std::vector<UserRecord> users;
    while (s->step()) users.push_back(readUser(*s));
    return users;
  });
}

// Insert, best and pruning share one write, so readers never see a new run without the best that
// follows from it. The returned user is read last and shows the new best.
std::optional<UserRecord> SqliteStore::saveRun(const std::string& userId, std::int64_t height, const std::string& record,
                                               std::int64_t nowMs) {
  std::optional<UserRecord> saved;
  write([&](SqliteDatabase& db) {
    // A run for an unknown user would break the reference to users; checked first, it becomes a
    // plain empty result.
    if (!userIn(db, userId)) return;
    {
      StatementUse s(db.statement("INSERT INTO runs (user_id, height, record, created_ms, checked_ms) VALUES (?, ?, ?, ?, ?)"));
      s->bind(userId).bind(height).bind(record).bind(nowMs).bind(nowMs);
      s->step();
    }
    // Before pruning, because pruning spares the run that best_run names: a best just beaten can
    // then go if it is old. With heights 40, 55 and 55 in runs 3, 5 and 8, the best is run 5.
    run(db, kRefreshBest, userId);
    {
      // If kRunsKept were 3, runs 1 to 5 with run 1 as the best would leave 1, 3, 4 and 5. The SQL
      // compares with IS NOT because best_run may be NULL: an ordinary comparison would then be
      // NULL and delete nothing.
      StatementUse s(db.statement(kPruneRuns));
      s->bind(userId).bind(static_cast<std::int64_t>(kRunsKept));
      s->step();
    }
    saved = userIn(db, userId);
  });
  return saved;
}

// Newest first, including runs whose height is NULL.
std::vector<StoredRun> SqliteStore::userRuns(const std::string& userId) {
  return read([&](SqliteDatabase& db) {
    StatementUse s(db.statement(std::string("SELECT ") + kRunColumns + " FROM runs WHERE user_id = ? ORDER BY id DESC"));
    s->bind(userId);
    std::vector<StoredRun> runs;
    while (s->step()) runs.push_back(readRun(*s));
    return runs;
  });
}

std::optional<StoredRun> SqliteStore::bestRun(const std::string& userId) {
  return read([&](SqliteDatabase& db) -> std::optional<StoredRun> {
    // Columns carry the prefix r because both tables have an id. A NULL best_run matches no run,
    // so a user without a best gives none, just like an unknown user.
    StatementUse s(db.statement(std::string("SELECT r.id, r.user_id, r.height, r.record, r.created_ms, r.checked_ms FROM "
                                            "users u JOIN runs r ON r.id = u.best_run WHERE u.id = ?")));
    s->bind(userId);
    if (!s->step()) return std::nullopt;
    return readRun(*s);
  });
}

// An absent height is stored as NULL, which takes the run out of the choice of best. Returns none
// when the run does not exist.
std::optional<UserRecord> SqliteStore::recheckRun(std::int64_t runId, std::optional<std::int64_t> height,
                                                  std::int64_t nowMs) {
  std::optional<UserRecord> user;
  write([&](SqliteDatabase& db) {
    std::string userId;
    {
      StatementUse s(db.statement("UPDATE runs SET height = ?, checked_ms = ? WHERE id = ? RETURNING user_id"));
      s->bind(height).bind(nowMs).bind(runId);
      if (!s->step()) return;
      // Copied out before the next step, which leaves the row behind.
      userId = s->text(0);
      s->step();
    }
    // Needed whichever way the height changed: this run may become the best or stop being it. The
    // choice is among the runs still stored, and with no height left among them both verified and
    // best_run become NULL.
    run(db, kRefreshBest, userId);
    user = userIn(db, userId);
  });
  return user;
}

// Only looks up the stored hash; comparing it with a password is up to the caller.
std::optional<Credentials> SqliteStore::credentials(const std::string& username) {
  return read([&](SqliteDatabase& db) -> std::optional<Credentials> {
    StatementUse s(db.statement("SELECT id, password_hash FROM users WHERE username = ?"));
    s->bind(username);
    if (!s->step()) return std::nullopt;
    return Credentials{s->text(0), s->text(1)};
  });
}

void SqliteStore::saveToken(const AccessToken& token) {
  write([&](SqliteDatabase& db) {
    StatementUse s(db.statement("INSERT INTO tokens (token, user_id, created_ms, expires_ms) VALUES (?, ?, ?, ?)"));
    // The lifetime is in seconds and the times in milliseconds: created at 1000 with 60 seconds to
    // live, a token expires at 61000.
    s->bind(token.token).bind(token.userId).bind(token.createdMs).bind(token.createdMs + token.ttlSeconds * 1000);
    s->step();
  });
}

std::optional<std::string> SqliteStore::tokenUser(const std::string& token, std::int64_t nowMs) {
  return read([&](SqliteDatabase& db) -> std::optional<std::string> {
    // Expiry is checked here, so an expired token is refused even while its row is still stored.
    // One that expires at 61000 works at 60999 and not at 61000, the first moment pruneTokens()
    // may delete it.
    StatementUse s(db.statement("SELECT user_id FROM tokens WHERE token = ? AND expires_ms > ?"));
    s->bind(token).bind(nowMs);
    if (!s->step()) return std::nullopt;
    return s->text(0);
  });
}

bool SqliteStore::deleteToken(const std::string& token) {
  bool deleted = false;
  write([&](SqliteDatabase& db) {
    StatementUse s(db.statement("DELETE FROM tokens WHERE token = ?"));
    s->bind(token);
    s->step();
    deleted = sqlite3_changes(db.handle()) > 0;
  });
  return deleted;
}

std::int64_t SqliteStore::pruneTokens(std::int64_t nowMs) {
  std::int64_t removed = 0;
  write([&](SqliteDatabase& db) {
    StatementUse s(db.statement("DELETE FROM tokens WHERE expires_ms <= ?"));
    s->bind(nowMs);
    s->step();
    removed = sqlite3_changes(db.handle());
  });
  return removed;
}

namespace {

// A key without a row gives a default AttemptCount, so callers need no separate case for a first
// attempt.
AttemptCount storedCount(SqliteDatabase& db, const std::string& key) {
  StatementUse s(db.statement("SELECT window_start_ms, attempts, last_ms FROM attempts WHERE key = ?"));
  s->bind(key);
  if (!s->step()) return {};
  return AttemptCount{s->integer(0), s->integer(1), s->integer(2)};
}

// Inserts or overwrites in one statement. The numbered parameters are used in both halves but
// bound only once.
void storeCount(SqliteDatabase& db, const std::string& key, const AttemptCount& c) {
  StatementUse s(db.statement("INSERT INTO attempts (key, window_start_ms, attempts, last_ms) VALUES (?1, ?2, ?3, ?4) "
                              "ON CONFLICT (key) DO UPDATE SET window_start_ms = ?2, attempts = ?3, last_ms = ?4"));
  s->bind(key).bind(c.windowStartMs).bind(c.attempts).bind(c.lastMs);
  s->step();
}

}  // namespace

// On the one writer, inside its transaction: no other write comes between the reading and the counting.
std::optional<std::int64_t> SqliteStore::reserveAttempt(const std::vector<AttemptLimit>& limits, std::int64_t nowMs) {
  std::optional<std::int64_t> refusedUntil;
  write([&](SqliteDatabase& db) {
    std::vector<AttemptCount> counts;
    // The first pass only reads and asks; counts[i] belongs to limits[i]. The latest refusal wins:
    // at 1000, limits allowing the next attempt at 4000 and 9000 give 9000.
    for (const AttemptLimit& limit : limits) {
      counts.push_back(storedCount(db, limit.key));
      const std::int64_t next = limit.nextAllowedMs(counts.back(), nowMs);
      if (next > nowMs) refusedUntil = std::max(refusedUntil.value_or(next), next);
    }
    // All or nothing: one refusing limit leaves every count as it was, so a refused attempt
    // neither uses up the other limits nor lengthens the wait.
    if (refusedUntil) return;
    for (std::size_t i = 0; i < limits.size(); ++i) storeCount(db, limits[i].key, limits[i].with(counts[i], nowMs));
  });
  return refusedUntil;
}

void SqliteStore::releaseAttempt(const std::vector<AttemptLimit>& limits, std::int64_t nowMs) {
  write([&](SqliteDatabase& db) {
    // Reads and stores within one write, so a reservation made at the same time is not
    // overwritten. A key pruned since then starts from an empty count.
    for (const AttemptLimit& limit : limits) storeCount(db, limit.key, limit.without(storedCount(db, limit.key), nowMs));
  });
}

void SqliteStore::pruneAttempts(std::int64_t olderThanMs) {
  write([&](SqliteDatabase& db) {
    // Goes by the start of the window, not the last attempt, so olderThanMs has to lie further
    // back than the longest window in use, or a running count is forgotten.
    StatementUse s(db.statement("DELETE FROM attempts WHERE window_start_ms < ?"));
    s->bind(olderThanMs);
    s->step();
  });
}

void SqliteStore::rememberLoginAddress(const std::string& username, const std::string& address, std::int64_t nowMs) {
  write([&](SqliteDatabase& db) {
    // max() keeps the later time if writes arrive out of order: a stored 5000 stays when 4000
    // comes in.
    StatementUse s(db.statement("INSERT INTO login_addresses (username, address, last_ms) VALUES (?1, ?2, ?3) "
                                "ON CONFLICT (username, address) DO UPDATE SET last_ms = max(last_ms, ?3)"));
    s->bind(username).bind(address).bind(nowMs);
    s->step();
  });
}

bool SqliteStore::knownLoginAddress(const std::string& username, const std::string& address, std::int64_t sinceMs) {
  return read([&](SqliteDatabase& db) {
    // The bound is inclusive and matches pruneLoginAddresses(), which keeps a row whose last_ms
    // equals its limit.
    StatementUse s(db.statement("SELECT 1 FROM login_addresses WHERE username = ? AND address = ? AND last_ms >= ?"));
    s->bind(username).bind(address).bind(sinceMs);
    return s->step();
  });
}

void SqliteStore::pruneLoginAddresses(std::int64_t olderThanMs) {
  write([&](SqliteDatabase& db) {
    StatementUse s(db.statement("DELETE FROM login_addresses WHERE last_ms < ?"));
    s->bind(olderThanMs);
    s->step();
  });
}

// Changes the hash alone: updated_ms and the user's tokens stay as they are, and an unknown id
// changes nothing and raises no error.
void SqliteStore::setPasswordHash(const std::string& userId, const std::string& passwordHash) {
  write([&](SqliteDatabase& db) {
    StatementUse s(db.statement("UPDATE users SET password_hash = ? WHERE id = ?"));
    s->bind(passwordHash).bind(userId);
    s->step();
  });
}

// Occupies one pooled connection for the whole check, while writes continue. Its long reads can
// hold back log frames from the checkpointer, so the log may grow meanwhile.
std::vector<std::string> SqliteStore::integrityProblems() {
  return read([&](SqliteDatabase& db) { return SqliteSchema::fullCheck(db); });
}

void SqliteStore::backupTo(const std::string& file) {
  // Made empty first, readable by the owner alone (the copy holds password hashes), and never over a file
  // that is there: VACUUM INTO writes into an empty file.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // A name already in use ends here as well, so each backup needs a new one.
  if (fd < 0) throw StoreUnavailable("cannot create " + file + ": " + std::strerror(errno));
  ::close(fd);
  // Goes through read() because VACUUM cannot run inside an open transaction, which is where a
  // write's lambda runs. The returned 0 is not used.
  read([&](SqliteDatabase& db) {
    // One read transaction: the copy is the database as of one commit, while writers carry on.
    StatementUse s(db.statement("VACUUM INTO ?"));
    s->bind(file);
    s->step();
    return 0;
  });
}

}  // namespace service
