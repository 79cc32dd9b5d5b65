#include "service/store/SqliteSchema.h"

#include <stdexcept>
#include <string>

namespace service {
namespace {

// score and diamond are integers so that the index orders them as numbers; the API shows them as strings.
constexpr const char* kCreate = R"sql(
CREATE TABLE users (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  email TEXT,
  score INTEGER CHECK (score BETWEEN 0 AND 2147483647),
  diamond INTEGER CHECK (diamond BETWEEN 0 AND 2147483647),
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE INDEX users_by_score ON users (score);
CREATE TABLE tokens (
  token TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL
);
CREATE INDEX tokens_by_user ON tokens (user_id);
)sql";

// Version 2: counters of failed logins, and expired tokens found by their expiry.
constexpr const char* kToVersion2 = R"sql(
CREATE TABLE login_failures (
  key TEXT PRIMARY KEY,
  window_start_ms INTEGER NOT NULL,
  failures INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX tokens_by_expiry ON tokens (expires_ms);
)sql";

// Version 3: attempts (failed logins, registrations) counted with the time of the last one, and the
// addresses each user name has logged in from.
constexpr const char* kToVersion3 = R"sql(
DROP TABLE login_failures;
CREATE TABLE attempts (
  key TEXT PRIMARY KEY,
  window_start_ms INTEGER NOT NULL,
  attempts INTEGER NOT NULL,
  last_ms INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE login_addresses (
  username TEXT NOT NULL,
  address TEXT NOT NULL,
  last_ms INTEGER NOT NULL,
  PRIMARY KEY (username, address)
) WITHOUT ROWID;
CREATE INDEX login_addresses_by_age ON login_addresses (last_ms);
)sql";

// Version 4: the runs a replay proved, and each user's verified best with the run that reached it. A score
// stored before is a claim: no record proves it.
constexpr const char* kToVersion4 = R"sql(
CREATE TABLE runs (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  height INTEGER CHECK (height BETWEEN -1 AND 2147483647),
  record TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  checked_ms INTEGER NOT NULL
);
CREATE INDEX runs_by_user ON runs (user_id, id);
ALTER TABLE users ADD COLUMN verified INTEGER CHECK (verified BETWEEN -1 AND 2147483647);
ALTER TABLE users ADD COLUMN best_run INTEGER;
CREATE INDEX users_by_verified ON users (verified);
)sql";

// The script that brings version N to N + 1, at index N - 1.
constexpr const char* kUpgrades[] = {kToVersion2, kToVersion3, kToVersion4};

int userVersion(SqliteDatabase& db) {
  StatementUse s(db.statement("PRAGMA user_version"));
  s->step();
  return static_cast<int>(s->integer(0));
}

bool isEmpty(SqliteDatabase& db) {
  StatementUse s(db.statement("SELECT count(*) FROM sqlite_schema"));
  s->step();
  return s->integer(0) == 0;
}

}  // namespace

void SqliteSchema::prepare(SqliteDatabase& db) {
  const int version = userVersion(db);
  if (version == kVersion) return;
  // A file with tables but no version is not one of ours.
  if ((version == 0 && !isEmpty(db)) || version < 0 || version > kVersion)
    throw std::runtime_error("database schema version " + std::to_string(version) + " is not the version " +
                             std::to_string(kVersion) + " this service knows");
  db.exec("BEGIN IMMEDIATE");
  // Read again inside the transaction: another process may have upgraded the file meanwhile.
  int now = userVersion(db);
  if (now == 0) {
    db.exec(kCreate);
    now = 1;
  }
  for (; now < kVersion; ++now) db.exec(kUpgrades[now - 1]);
  db.exec("PRAGMA user_version = " + std::to_string(kVersion));
  db.exec("COMMIT");
}

std::vector<std::string> SqliteSchema::fullCheck(SqliteDatabase& db) {
  std::vector<std::string> problems;
  {
    StatementUse check(db.statement("PRAGMA integrity_check"));
    while (check->step()) {
      const std::string line = check->text(0);
      if (line != "ok") problems.push_back("integrity: " + line);
    }
  }
  {
    StatementUse check(db.statement("PRAGMA foreign_key_check"));
    while (check->step()) problems.push_back("broken reference in table " + check->text(0));
  }
  StatementUse lost(db.statement("SELECT count(*) FROM users u LEFT JOIN runs r ON r.id = u.best_run WHERE u.best_run IS "
                                 "NOT NULL AND r.id IS NULL"));
  if (lost->step() && lost->integer(0) > 0)
    problems.push_back(std::to_string(lost->integer(0)) + " verified bests without their run");
  return problems;
}

}  // namespace service
