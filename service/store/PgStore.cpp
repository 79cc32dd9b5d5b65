#include "service/store/PgStore.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/core/Digest.h"
#include "platform/core/Log.h"

namespace service {
namespace {

constexpr const char* kColumns = "id, email, score, diamond, created_ms, updated_ms, verified, best_run";
constexpr const char* kRunColumns = "id, user_id, height, record, created_ms, checked_ms";

// One transaction under an advisory lock, so that instances starting together create the schema once.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  seq BIGSERIAL PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  email TEXT,
  score INTEGER CHECK (score >= 0),
  diamond INTEGER CHECK (diamond >= 0),
  created_ms BIGINT NOT NULL,
  updated_ms BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS users_by_score ON users (score DESC NULLS LAST, seq DESC);
CREATE TABLE IF NOT EXISTS tokens (
  token TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  created_ms BIGINT NOT NULL,
  expires_ms BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS tokens_by_user ON tokens (user_id);
CREATE INDEX IF NOT EXISTS tokens_by_expiry ON tokens (expires_ms);
DROP TABLE IF EXISTS login_failures;
CREATE TABLE IF NOT EXISTS attempts (
  key TEXT PRIMARY KEY,
  window_start_ms BIGINT NOT NULL,
  attempts BIGINT NOT NULL,
  last_ms BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS login_addresses (
  username TEXT NOT NULL,
  address TEXT NOT NULL,
  last_ms BIGINT NOT NULL,
  PRIMARY KEY (username, address)
);
CREATE INDEX IF NOT EXISTS login_addresses_by_age ON login_addresses (last_ms);
CREATE TABLE IF NOT EXISTS runs (
  id BIGSERIAL PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  height INTEGER CHECK (height >= -1),
  record TEXT NOT NULL,
  created_ms BIGINT NOT NULL,
  checked_ms BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS runs_by_user ON runs (user_id, id);
)sql";

// Version 4, on a database made before it (and on a new one): each user's verified best and its run.
constexpr const char* kToVersion4 = R"sql(
ALTER TABLE users ADD COLUMN IF NOT EXISTS verified INTEGER CHECK (verified >= -1);
ALTER TABLE users ADD COLUMN IF NOT EXISTS best_run BIGINT;
CREATE INDEX IF NOT EXISTS users_by_verified ON users (verified DESC NULLS LAST, seq DESC);
)sql";

// The user's best made anew from the runs: the highest height, the earliest of equals. Absolute: it may
// run twice.
constexpr const char* kRefreshBest =
    "UPDATE users SET (verified, best_run) = (SELECT height, id FROM runs WHERE runs.user_id = users.id AND height IS "
    "NOT NULL ORDER BY height DESC, id ASC LIMIT 1) WHERE id = $1 RETURNING ";

// Taken first by a write of a user's runs, so that two of them for one user follow each other: read
// committed, the best's sub-select would otherwise read the runs as they stood before the other's commit,
// and the later of two saves could put the lower of the two runs back as the best.
constexpr const char* kLockUser = "SELECT 1 FROM users WHERE id = $1 FOR UPDATE";

// The tables whose every row and index the integrity check reads.
constexpr const char* kTables[] = {"users", "tokens", "attempts", "login_addresses", "runs"};

UserRecord readUser(const PgResult& r, int row) {
  UserRecord u;
  u.id = r.text(row, 0);
  u.email = r.optionalText(row, 1);
  u.score = r.optionalInteger(row, 2);
  u.diamond = r.optionalInteger(row, 3);
  u.createdMs = r.integer(row, 4);
  u.updatedMs = r.integer(row, 5);
  u.verified = r.optionalInteger(row, 6);
  u.bestRun = r.optionalInteger(row, 7);
  return u;
}

StoredRun readRun(const PgResult& r, int row) {
  StoredRun run;
  run.id = r.integer(row, 0);
  run.userId = r.text(row, 1);
  run.height = r.optionalInteger(row, 2);
  run.record = r.text(row, 3);
  run.createdMs = r.integer(row, 4);
  run.checkedMs = r.integer(row, 5);
  return run;
}

std::optional<std::string> num(const std::optional<std::int64_t>& v) {
  if (!v) return std::nullopt;
  return std::to_string(*v);
}

// Orders as SQLite does: an absent value is the smallest, so it comes last when descending.
std::string querySql(const UserQuery& q) {
  const char* column = "seq";
  switch (q.order) {
    case OrderKey::Id: column = "id"; break;
    case OrderKey::Email: column = "email COLLATE \"C\""; break;  // byte order, as SQLite compares text
    case OrderKey::Score: column = "score"; break;
    case OrderKey::Verified: column = "verified"; break;
    case OrderKey::Diamond: column = "diamond"; break;
    case OrderKey::Updated: column = "updated_ms"; break;
    case OrderKey::Created: break;
  }
  const std::string dir = q.descending ? " DESC NULLS LAST" : " ASC NULLS FIRST";
  return std::string("SELECT ") + kColumns + " FROM users ORDER BY " + column + dir + ", seq" +
         (q.descending ? " DESC" : " ASC") + " LIMIT $1 OFFSET $2";
}

}  // namespace

PgStore::PgStore(std::string conninfo, PgPoolSettings pool) : m_pool(std::move(conninfo), pool) {
  try {
    prepareSchema();
    m_ready = true;
  } catch (const StoreUnavailable& e) {
    platform::Log::warning(std::string("PostgreSQL cannot be used yet (") + e.what() +
                           "); trying again in the background");
    m_preparer = std::thread([this] { prepareUntilReady(); });
  }
}

PgStore::~PgStore() {
  {
    const std::lock_guard lock(m_waitMutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_preparer.joinable()) m_preparer.join();
}

void PgStore::prepareUntilReady() {
  auto pause = std::chrono::milliseconds(100);
  std::unique_lock lock(m_waitMutex);
  while (!m_stopping) {
    m_wake.wait_for(lock, pause, [&] { return m_stopping; });
    if (m_stopping) return;
    lock.unlock();
    try {
      prepareSchema();
      m_ready = true;
      platform::Log::info("PostgreSQL answers; the store is ready");
      return;
    } catch (const StoreUnavailable&) {
      // still away: the next try after a longer pause, at most 1 s, so that a returning database is
      // in use within about that long
    } catch (const std::exception& e) {
      platform::Log::warning(std::string("PostgreSQL cannot be used: ") + e.what());
      return;  // stays not ready: /healthz says why
    }
    lock.lock();
    pause = std::min(pause * 2, std::chrono::milliseconds(1000));
  }
}

void PgStore::prepareSchema() {
  std::optional<PgPool::Lease> held;
  try {
    held.emplace(m_pool.acquire(std::chrono::milliseconds(0)));
  } catch (const PgError& e) {
    throw StoreUnavailable(e.what());
  }
  PgPool::Lease& lease = *held;
  PgConnection& c = *lease;
  try {
    c.exec("BEGIN");
    c.exec("SET LOCAL client_min_messages TO warning");  // no notice per table that is there already
    c.exec("SELECT pg_advisory_xact_lock(7274001)");
    c.script(kSchema);
    const PgResult v = c.exec("SELECT version FROM schema_version");
    if (v.rows() == 0) {
      c.script(kToVersion4);
      c.exec("INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(kSchemaVersion)});
    } else if (v.integer(0, 0) < kSchemaVersion && v.integer(0, 0) >= 1) {
      // Older versions lacked what the scripts add. Scores stored before version 4 stay as claims: no
      // record proves them.
      c.script(kToVersion4);
      c.exec("UPDATE schema_version SET version = $1", {std::to_string(kSchemaVersion)});
    } else if (v.integer(0, 0) != kSchemaVersion) {
      throw std::runtime_error("database schema version " + v.text(0, 0) + " is not the version " +
                               std::to_string(kSchemaVersion) + " this service knows");
    }
    c.exec("COMMIT");
  } catch (const PgError& e) {
    lease.drop();  // the open transaction goes with the connection
    if (e.lost()) throw StoreUnavailable(e.what());
    throw;
  } catch (...) {
    lease.drop();
    throw;
  }
}

PgResult PgStore::execOn(PgPool::Lease& lease, const std::string& sql, const PgParams& params) {
  try {
    return lease->exec(sql, params);
  } catch (const PgError& e) {
    if (e.lost()) lease.drop();
    throw;
  }
}

PgResult PgStore::exec(const std::string& sql, const PgParams& params, Repeat repeat) {
  if (!m_ready) throw StoreUnavailable("the database has not answered since the service started");
  for (int attempt = 0;; ++attempt) {
    try {
      PgPool::Lease lease = attempt == 0 ? m_pool.acquire() : m_pool.acquireFresh();
      return execOn(lease, sql, params);
    } catch (const PgError& e) {
      if (!e.lost()) throw;
      // The connection went between its last look and this statement: once more on a fresh one, when
      // that cannot run the statement twice.
      const bool again = attempt == 0 && (e.unsent() || repeat == Repeat::safe);
      if (!again) throw StoreUnavailable(e.what());
    }
  }
}

std::optional<UserRecord> PgStore::createUser(const NewUser& user, std::int64_t nowMs) {
  try {
    const PgResult r = exec(std::string("INSERT INTO users (id, username, password_hash, email, score, diamond, "
                                        "created_ms, updated_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $7) RETURNING ") +
                                kColumns,
                            {platform::randomHex(12), user.username, user.passwordHash, user.email, num(user.score),
                             num(user.diamond), std::to_string(nowMs)},
                            Repeat::unsafe);  // a second run would find the name taken by the first
    return readUser(r, 0);
  } catch (const PgError& e) {
    // A taken user name is an answer, not a failure.
    if (e.sqlState() == "23505" && std::string(e.what()).find("users_username_key") != std::string::npos)
      return std::nullopt;
    throw;
  }
}

std::optional<UserRecord> PgStore::findUser(const std::string& id) {
  const PgResult r = exec(std::string("SELECT ") + kColumns + " FROM users WHERE id = $1", {id}, Repeat::safe);
  if (r.rows() == 0) return std::nullopt;
  return readUser(r, 0);
}

bool PgStore::userExists(const std::string& id) { return exec("SELECT 1 FROM users WHERE id = $1", {id}, Repeat::safe).rows() > 0; }

std::optional<UserRecord> PgStore::updateUser(const std::string& id, const UserChanges& changes, std::int64_t nowMs) {
  const PgResult r = exec(std::string("UPDATE users SET email = coalesce($1, email), score = coalesce($2::integer, "
                                      "score), diamond = coalesce($3::integer, diamond), updated_ms = $4 WHERE id = $5 "
                                      "RETURNING ") +
                              kColumns,
                          {changes.email, num(changes.score), num(changes.diamond), std::to_string(nowMs), id},
                          Repeat::safe);  // absolute values: a second run stores the same
  if (r.rows() == 0) return std::nullopt;
  return readUser(r, 0);
}

bool PgStore::deleteUser(const std::string& id) { return exec("DELETE FROM users WHERE id = $1", {id}, Repeat::safe).affected() > 0; }

std::vector<UserRecord> PgStore::queryUsers(const UserQuery& query) {
  const PgResult r = exec(querySql(query), {std::to_string(query.limit), std::to_string(query.skip)}, Repeat::safe);
  std::vector<UserRecord> users;
  for (int i = 0; i < r.rows(); ++i) users.push_back(readUser(r, i));
  return users;
}

std::optional<UserRecord> PgStore::saveRun(const std::string& userId, std::int64_t height, const std::string& record,
                                           std::int64_t nowMs) {
  // The run, the best that follows from it and the trimming of old runs together, or none of them.
  std::optional<UserRecord> saved;
  transaction([&](PgConnection& c) {
    if (c.exec(kLockUser, {userId}).rows() == 0) return;
    const PgResult inserted = c.exec("INSERT INTO runs (user_id, height, record, created_ms, checked_ms) SELECT id, $2, $3, "
                                     "$4, $4 FROM users WHERE id = $1 RETURNING id",
                                     {userId, std::to_string(height), record, std::to_string(nowMs)});
    if (inserted.rows() == 0) return;
    const PgResult user = c.exec(std::string(kRefreshBest) + kColumns, {userId});
    c.exec("DELETE FROM runs WHERE user_id = $1 AND id NOT IN (SELECT id FROM runs WHERE user_id = $1 ORDER BY id DESC "
           "LIMIT $2) AND id IS DISTINCT FROM (SELECT best_run FROM users WHERE id = $1)",
           {userId, std::to_string(kRunsKept)});
    if (user.rows() > 0) saved = readUser(user, 0);  // else deleted meanwhile
  });
  return saved;
}

std::vector<StoredRun> PgStore::userRuns(const std::string& userId) {
  const PgResult r = exec(std::string("SELECT ") + kRunColumns + " FROM runs WHERE user_id = $1 ORDER BY id DESC", {userId},
                          Repeat::safe);
  std::vector<StoredRun> runs;
  for (int i = 0; i < r.rows(); ++i) runs.push_back(readRun(r, i));
  return runs;
}

std::optional<StoredRun> PgStore::bestRun(const std::string& userId) {
  const PgResult r = exec("SELECT r.id, r.user_id, r.height, r.record, r.created_ms, r.checked_ms FROM users u JOIN runs r ON "
                          "r.id = u.best_run WHERE u.id = $1",
                          {userId}, Repeat::safe);
  if (r.rows() == 0) return std::nullopt;
  return readRun(r, 0);
}

std::optional<UserRecord> PgStore::recheckRun(std::int64_t runId, std::optional<std::int64_t> height, std::int64_t nowMs) {
  // The run's new height and the best that follows from it together.
  std::optional<UserRecord> rechecked;
  transaction([&](PgConnection& c) {
    const PgResult owner = c.exec("SELECT user_id FROM runs WHERE id = $1", {std::to_string(runId)});
    if (owner.rows() == 0 || c.exec(kLockUser, {owner.text(0, 0)}).rows() == 0) return;
    const PgResult r = c.exec("UPDATE runs SET height = $1::integer, checked_ms = $2 WHERE id = $3 RETURNING user_id",
                              {num(height), std::to_string(nowMs), std::to_string(runId)});
    if (r.rows() == 0) return;
    const PgResult user = c.exec(std::string(kRefreshBest) + kColumns, {r.text(0, 0)});
    if (user.rows() > 0) rechecked = readUser(user, 0);
  });
  return rechecked;
}

std::optional<Credentials> PgStore::credentials(const std::string& username) {
  const PgResult r = exec("SELECT id, password_hash FROM users WHERE username = $1", {username}, Repeat::safe);
  if (r.rows() == 0) return std::nullopt;
  return Credentials{r.text(0, 0), r.text(0, 1)};
}

void PgStore::saveToken(const AccessToken& token) {
  exec("INSERT INTO tokens (token, user_id, created_ms, expires_ms) VALUES ($1, $2, $3, $4)",
       {token.token, token.userId, std::to_string(token.createdMs),
        std::to_string(token.createdMs + token.ttlSeconds * 1000)},
       Repeat::unsafe);  // a second run would find the token there
}

std::optional<std::string> PgStore::tokenUser(const std::string& token, std::int64_t nowMs) {
  const PgResult r = exec("SELECT user_id FROM tokens WHERE token = $1 AND expires_ms > $2", {token, std::to_string(nowMs)},
                          Repeat::safe);
  if (r.rows() == 0) return std::nullopt;
  return r.text(0, 0);
}

bool PgStore::deleteToken(const std::string& token) {
  return exec("DELETE FROM tokens WHERE token = $1", {token}, Repeat::safe).affected() > 0;
}

std::int64_t PgStore::pruneTokens(std::int64_t nowMs) {
  return exec("DELETE FROM tokens WHERE expires_ms <= $1", {std::to_string(nowMs)}, Repeat::safe).affected();
}

namespace {

std::string num(std::int64_t v) { return std::to_string(v); }

void storeCount(PgConnection& c, const std::string& key, const AttemptCount& count) {
  c.exec("UPDATE attempts SET window_start_ms = $2, attempts = $3, last_ms = $4 WHERE key = $1",
         {key, num(count.windowStartMs), num(count.attempts), num(count.lastMs)});
}

// The key's count, its row locked until the transaction ends (made first when there is none).
AttemptCount lockedCount(PgConnection& c, const std::string& key) {
  const PgResult r = c.exec("INSERT INTO attempts AS a (key, window_start_ms, attempts, last_ms) VALUES ($1, 0, 0, 0) "
                            "ON CONFLICT (key) DO UPDATE SET attempts = a.attempts RETURNING a.window_start_ms, a.attempts, a.last_ms",
                            {key});
  return AttemptCount{r.integer(0, 0), r.integer(0, 1), r.integer(0, 2)};
}

// Rows are locked in the order of their keys, so that two transactions never wait for each other's.
std::vector<std::size_t> byKey(const std::vector<AttemptLimit>& limits) {
  std::vector<std::size_t> order(limits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return limits[a].key < limits[b].key; });
  return order;
}

}  // namespace

template <class F>
void PgStore::transaction(F&& f) {
  if (!m_ready) throw StoreUnavailable("the database has not answered since the service started");
  for (int attempt = 0;; ++attempt) {
    bool begun = false;
    std::optional<PgPool::Lease> held;
    try {
      held.emplace(attempt == 0 ? m_pool.acquire() : m_pool.acquireFresh());
      PgConnection& c = **held;
      c.exec("BEGIN");
      begun = true;
      f(c);
      c.exec("COMMIT");
      return;
    } catch (const PgError& e) {
      if (held) held->drop();  // the open transaction goes with the connection
      if (!e.lost()) throw;
      // Lost before the transaction began (a connection gone since its last look): once more, fresh.
      if (attempt > 0 || begun) throw StoreUnavailable(e.what());
    } catch (...) {
      if (held) held->drop();
      throw;
    }
  }
}

std::optional<std::int64_t> PgStore::reserveAttempt(const std::vector<AttemptLimit>& limits, std::int64_t nowMs) {
  std::optional<std::int64_t> refusedUntil;
  transaction([&](PgConnection& c) {
    const std::vector<std::size_t> order = byKey(limits);
    std::vector<AttemptCount> counts(limits.size());
    for (const std::size_t i : order) {
      counts[i] = lockedCount(c, limits[i].key);
      const std::int64_t next = limits[i].nextAllowedMs(counts[i], nowMs);
      if (next > nowMs) refusedUntil = std::max(refusedUntil.value_or(next), next);
    }
    if (refusedUntil) return;
    for (const std::size_t i : order) storeCount(c, limits[i].key, limits[i].with(counts[i], nowMs));
  });
  return refusedUntil;
}

void PgStore::releaseAttempt(const std::vector<AttemptLimit>& limits, std::int64_t nowMs) {
  transaction([&](PgConnection& c) {
    for (const std::size_t i : byKey(limits))
      storeCount(c, limits[i].key, limits[i].without(lockedCount(c, limits[i].key), nowMs));
  });
}

void PgStore::pruneAttempts(std::int64_t olderThanMs) {
  exec("DELETE FROM attempts WHERE window_start_ms < $1", {num(olderThanMs)}, Repeat::safe);
}

void PgStore::rememberLoginAddress(const std::string& username, const std::string& address, std::int64_t nowMs) {
  exec("INSERT INTO login_addresses AS l (username, address, last_ms) VALUES ($1, $2, $3) ON CONFLICT (username, "
       "address) DO UPDATE SET last_ms = greatest(l.last_ms, $3)",
       {username, address, num(nowMs)}, Repeat::safe);  // the same row either way
}

bool PgStore::knownLoginAddress(const std::string& username, const std::string& address, std::int64_t sinceMs) {
  return exec("SELECT 1 FROM login_addresses WHERE username = $1 AND address = $2 AND last_ms >= $3",
              {username, address, num(sinceMs)}, Repeat::safe)
             .rows() > 0;
}

void PgStore::pruneLoginAddresses(std::int64_t olderThanMs) {
  exec("DELETE FROM login_addresses WHERE last_ms < $1", {num(olderThanMs)}, Repeat::safe);
}

void PgStore::setPasswordHash(const std::string& userId, const std::string& passwordHash) {
  exec("UPDATE users SET password_hash = $1 WHERE id = $2", {passwordHash, userId}, Repeat::safe);
}

// PostgreSQL keeps its own pages sound; what can go wrong is a damaged table or index underneath it. Every
// row of each table is read, the references are checked, and with the amcheck extension every index too.
std::vector<std::string> PgStore::integrityProblems() {
  std::vector<std::string> found;
  auto attempt = [&](const std::string& what, const std::string& sql, const PgParams& params = {}) {
    try {
      return std::optional<PgResult>(exec(sql, params, Repeat::safe));
    } catch (const PgError& e) {
      found.push_back(what + ": " + e.what());
      return std::optional<PgResult>();
    }
  };
  for (const char* table : kTables)
    attempt(std::string("reading table ") + table, std::string("SELECT count(*) FROM ") + table + " WHERE ctid IS NOT NULL");
  if (const auto orphans = attempt("token references",
                                   "SELECT count(*) FROM tokens t LEFT JOIN users u ON u.id = t.user_id WHERE u.id IS NULL")) {
    if (orphans->integer(0, 0) > 0) found.push_back(orphans->text(0, 0) + " tokens of no user");
  }
  if (const auto lost = attempt("best runs", "SELECT count(*) FROM users u LEFT JOIN runs r ON r.id = u.best_run WHERE "
                                              "u.best_run IS NOT NULL AND r.id IS NULL")) {
    if (lost->integer(0, 0) > 0) found.push_back(lost->text(0, 0) + " verified bests without their run");
  }
  const auto amcheck = attempt("amcheck", "SELECT 1 FROM pg_extension WHERE extname = 'amcheck'");
  if (amcheck && amcheck->rows() > 0) {
    const auto indexes = attempt("listing indexes",
                                 "SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am a ON "
                                 "a.oid = c.relam WHERE a.amname = 'btree' AND i.indrelid IN ('users'::regclass, "
                                 "'tokens'::regclass, 'attempts'::regclass, 'login_addresses'::regclass, 'runs'::regclass)");
    for (int i = 0; indexes && i < indexes->rows(); ++i) {
      const std::string index = indexes->text(i, 0);
      attempt("index " + index, "SELECT bt_index_check($1::text::regclass, true)", {index});
    }
  }
  return found;
}

std::optional<std::string> PgStore::problem() {
  if (!m_ready) return std::string("the database has not answered since the service started");
  try {
    // A short wait: a health check must answer before the balancer gives up on it.
    for (int attempt = 0;; ++attempt) {
      try {
        PgPool::Lease lease = attempt == 0 ? m_pool.acquire(std::chrono::milliseconds(250)) : m_pool.acquireFresh();
        execOn(lease, "SELECT 1", {});
        break;
      } catch (const PgError& e) {
        if (!e.lost() || attempt > 0) throw;
      }
    }
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string("the database does not answer: ") + e.what();
  }
}

}  // namespace service
