// The operator's commands ("orbit-hop-cloud --config FILE admin ..."), run as their own process while the
// real service serves from the same store, on both stores.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "BoundedWait.h"
#include "CloudFixture.h"

namespace servicetest {
namespace {

class AdminCommandTestBase : public CloudFixture {
 protected:
  // The one line a failure writes, without the usage text that may follow it.
  static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  static std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
  }
};
using AdminCommandTest = OnEachStore<AdminCommandTestBase>;

TEST_P(AdminCommandTest, RecordCommandsWorkWhileTheServiceServes) {
  CloudClient c = client();
  const std::string cheater = registerUser(c, "cheater", "Cheat");
  const std::string honest = registerUser(c, "honest", "Honest");
  ASSERT_EQ(setScore(c, cheater, "2000000000").status, 200);
  ASSERT_EQ(setScore(c, honest, "120").status, 200);
  const std::string missing = "no-such-record";

  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {{"show", missing}, 1},
      {{"set-score", missing, "5"}, 1},
      {{"set-diamonds", missing, "5"}, 1},
      {{"remove", missing}, 1},
      {{}, 2},
      {{"explode"}, 2},
      {{"show"}, 2},
      {{"show", cheater, "extra"}, 2},
      {{"set-score", cheater}, 2},
      {{"set-score", cheater, "-1"}, 2},
      {{"set-score", cheater, "12a"}, 2},
      {{"set-score", cheater, "2147483648"}, 2},
      {{"set-diamonds", cheater, "lots"}, 2},
      {{"top", "0"}, 2},
      {{"top", "many"}, 2},
      {{"prune-tokens", "now"}, 2},
  };
  for (const Case& k : cases) {
    const Finished f = admin(k.args);
    std::string what;
    for (const auto& a : k.args) what += a + " ";
    SCOPED_TRACE(what);
    EXPECT_EQ(f.exitCode, k.exitCode) << f.out << f.err;
    EXPECT_TRUE(f.out.empty()) << f.out;
    EXPECT_EQ(firstLine(f.err).rfind("orbit-hop-cloud: ", 0), 0u) << f.err;
    if (k.exitCode == 1) {
      EXPECT_EQ(f.err, "orbit-hop-cloud: no user record with id '" + missing + "'\n");
    }
  }
  // The refused commands changed nothing.
  EXPECT_EQ(c.get("/user/" + cheater).json()["score"], "2000000000");

  const Finished shown = admin({"show", honest});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  const nlohmann::json record = nlohmann::json::parse(shown.out);
  EXPECT_EQ(record["id"], honest);
  EXPECT_EQ(record["email"], "Honest");
  EXPECT_EQ(record["score"], "120");

  const Finished top = admin({"top", "2"});
  ASSERT_EQ(top.exitCode, 0) << top.err;
  const auto rows = jsonLines(top.out);
  ASSERT_EQ(rows.size(), 2u) << top.out;
  EXPECT_EQ(rows[0]["id"], cheater);
  EXPECT_EQ(rows[1]["id"], honest);

  // Mending the cheater's score shows at once through the running service.
  const Finished mended = admin({"set-score", cheater, "0"});
  ASSERT_EQ(mended.exitCode, 0) << mended.err;
  EXPECT_EQ(nlohmann::json::parse(mended.out)["score"], "0");
  EXPECT_EQ(c.get("/user/" + cheater).json()["score"], "0");
  const Finished diamonds = admin({"set-diamonds", honest, "7"});
  ASSERT_EQ(diamonds.exitCode, 0) << diamonds.err;
  EXPECT_EQ(c.get("/user/" + honest).json()["diamond"], "7");
  // The leaderboard follows (a prepared leaderboard page may live a little while before it is read again).
  nlohmann::json board;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    board = c.get("/user" + CloudClient::filter(R"({"order":"score DESC","limit":12})")).json();
    return board.size() == 2 && board[0]["id"] == honest;
  })) << board;

  // Removing takes the record and its sessions; the service no longer knows either.
  const std::string token = loginToken(c, "cheater");
  const Finished removed = admin({"remove", cheater});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  expectError(c.get("/user/" + cheater), 404);
  expectError(c.get("/user/logout", {"authorization: " + token}), 401);
  EXPECT_EQ(admin({"remove", cheater}).exitCode, 1);
  EXPECT_EQ(admin({"top", "12"}).out, admin({"top", "1"}).out);  // one record left
}

TEST_P(AdminCommandTest, PruneTokensRemovesOnlyExpiredOnes) {
  CloudClient c = client();
  const std::string id = registerUser(c, "launcher");
  const std::string live = loginToken(c, "launcher");
  // The command on a store no service runs on: a running one's own start-up prune may come late on a
  // busy machine and take the expired tokens first.
  m_service.reset();
  execSql("INSERT INTO tokens (token, user_id, created_ms, expires_ms) VALUES ('expired-1', '" + id + "', 0, 1000), ('expired-2', '" + id + "', 0, 2000)");
  const Finished pruned = admin({"prune-tokens"});
  ASSERT_EQ(pruned.exitCode, 0) << pruned.err;
  EXPECT_EQ(pruned.out, "removed 2 expired access tokens\n");
  EXPECT_EQ(admin({"prune-tokens"}).out, "removed 0 expired access tokens\n");
  startService();
  CloudClient again = client();
  EXPECT_EQ(again.get("/user/logout", {"authorization: " + live}).status, 204);  // the live one still works
}

TEST_P(AdminCommandTest, TheServicePrunesExpiredTokensAtStartUp) {
  CloudClient first = client();
  const std::string id = registerUser(first, "restarting");
  // Put in while no service runs: a running one's own start-up prune may come late on a busy machine
  // and take the token first.
  m_service.reset();
  execSql("INSERT INTO tokens (token, user_id, created_ms, expires_ms) VALUES ('old-launch', '" + id + "', 0, 1000)");
  startService();  // prunes once it starts, then every hour
  const std::string log = serviceLogHolding("removed 1 expired access tokens");
  EXPECT_NE(log.find("removed 1 expired access tokens"), std::string::npos) << log;
  EXPECT_EQ(admin({"prune-tokens"}).out, "removed 0 expired access tokens\n");
}

TEST_P(AdminCommandTest, CheckPassesOnASoundStore) {
  CloudClient c = client();
  registerUser(c, "checked");
  const Finished check = admin({"check"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out, "ok\n");
}

TEST_P(AdminCommandTest, BackupIsAConsistentCopyOrSaysWhatToUse) {
  CloudClient c = client();
  const std::string id = registerUser(c, "backed-up", "Saved");
  ASSERT_EQ(setScore(c, id, "77").status, 200);
  const std::string copy = m_temp.file("backup.sqlite");
  const Finished backup = admin({"backup", copy});
  if (onPostgres()) {
    EXPECT_EQ(backup.exitCode, 2);
    EXPECT_NE(firstLine(backup.err).find("pg_dump"), std::string::npos) << backup.err;
    EXPECT_FALSE(std::filesystem::exists(copy));
    return;
  }
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);  // it holds password hashes
  // The copy is a store of its own: a service started on it serves the record.
  m_dev.database = copy;
  startService();
  CloudClient fromCopy = client();
  EXPECT_EQ(fromCopy.get("/user/" + id).json()["score"], "77");
  EXPECT_EQ(admin({"check"}).exitCode, 0);
  // An existing file is never overwritten.
  const Finished again = admin({"backup", copy});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("not overwritten"), std::string::npos) << again.err;
}

// Damage is made to a file, so this one is SQLite's alone (the fixture's default store).
using AdminCommandSqliteTest = AdminCommandTestBase;

TEST_F(AdminCommandSqliteTest, CheckFindsADamagedFile) {
  // Rows enough for several pages of table and index, written straight into the store (no password hashing).
  execSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO users (id, username, password_hash, email, created_ms, updated_ms) "
          "SELECT 'filler-' || i, 'device-' || i, 'x', 'a name of thirty characters ..', 0, 0 FROM n");
  const std::string copy = m_temp.file("damaged.sqlite");
  ASSERT_EQ(admin({"backup", copy}).exitCode, 0);
  {
    // Overwrite the middle of an index page of the copy (pages of 4096 bytes; page 1 is the header).
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    const auto size = std::filesystem::file_size(copy);
    ASSERT_GT(size, 4u * 4096);
    for (std::uintmax_t page = 1; page < size / 4096; ++page) {
      file.seekp(static_cast<std::streamoff>(page * 4096 + 2000));
      file.write("\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f", 8);
    }
  }
  m_dev.database = copy;
  const Finished check = admin({"check"});
  EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
  EXPECT_NE(check.err.find("orbit-hop-cloud: "), std::string::npos) << check.err;
}

TEST_F(AdminCommandSqliteTest, AFileOfTheFirstVersionIsBroughtUpToDate) {
  // The tables as the first version of the store made them, with one record.
  m_service.reset();
  const std::string old = m_temp.file("version1.sqlite");
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(old.c_str(), &raw), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  ASSERT_EQ(sqlite3_exec(db.get(), R"sql(
    CREATE TABLE users (seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, username TEXT NOT NULL UNIQUE,
      password_hash TEXT NOT NULL, email TEXT, score INTEGER CHECK (score BETWEEN 0 AND 2147483647),
      diamond INTEGER CHECK (diamond BETWEEN 0 AND 2147483647), created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL);
    CREATE INDEX users_by_score ON users (score);
    CREATE TABLE tokens (token TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
      created_ms INTEGER NOT NULL, expires_ms INTEGER NOT NULL);
    CREATE INDEX tokens_by_user ON tokens (user_id);
    INSERT INTO users VALUES (1, 'kept', 'device-kept', 'x', 'Kept', 42, 3, 0, 0);
    PRAGMA user_version = 1;)sql",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  m_dev.database = old;
  const Finished shown = admin({"show", "kept"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(nlohmann::json::parse(shown.out)["score"], "42");
  // The service counts failed logins in the table the upgrade added.
  startService();
  CloudClient c = client();
  for (int i = 0; i < 20; ++i) expectError(c.post("/user/login", R"({"username":"nobody","password":"x"})"), 401);
  expectError(c.post("/user/login", R"({"username":"nobody","password":"x"})"), 429);
  EXPECT_EQ(admin({"check"}).exitCode, 0);
}

ORBIT_ON_EACH_STORE(AdminCommandTest);

}  // namespace
}  // namespace servicetest
