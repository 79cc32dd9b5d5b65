#include "CloudFixture.h"

#include <algorithm>

#include <sqlite3.h>

#include "BoundedWait.h"
#include "platform/core/Config.h"
#include "service/store/PgConnection.h"

namespace servicetest {

void CloudFixture::SetUp() {
  m_dev.dir = m_temp.file("dev");
  const Finished made = CloudProcess::run({"--init-dev", m_dev.dir}, {});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto game = platform::Config::load(m_dev.dir + "/game.toml", "ORBIT_HOP_TEST_NONE_");
  m_dev.cloudToml = m_dev.dir + "/cloud.toml";
  m_dev.caFile = game.string("ca_file", "");
  m_dev.appId = game.string("AppID", "");
  m_dev.appKey = game.string("AppKey", "");
  m_dev.accountPassword = game.string("accountPassword", "");
  if (onPostgres()) {
    // GTEST_SKIP returns from SetUp and GoogleTest then leaves out the test body, so m_service
    // stays null and only TearDown, whose reset accepts null, still runs.
    if (!PgCluster::available()) GTEST_SKIP() << "PostgreSQL is not installed";
    m_postgres = std::make_unique<PgCluster>(m_temp.path() / "pg");
    m_dev.database = m_postgres->conninfo();
  } else {
    m_dev.database = m_temp.file("test.sqlite");
  }
  startService();
}

void CloudFixture::TearDown() { m_service.reset(); }

Environment CloudFixture::instanceEnv() const {
  Environment env{{"ORBIT_HOP_CLOUD_port", "0"},
                  {"ORBIT_HOP_CLOUD_database", m_dev.database},
                  {"ORBIT_HOP_CLOUD_store", storeKind()}};
  // The store's and the routes' tests write scores straight; the verified board has tests of its own.
  if (!verifiedBoard()) env.emplace_back("ORBIT_HOP_CLOUD_leaderboard", "claimed");
  // Tests register many users from loopback; the tests of the registration limit set their own.
  env.emplace_back("ORBIT_HOP_CLOUD_registrations_per_hour", "1000000");
  const Environment own = serviceEnv();  // later, so a case's own settings win
  env.insert(env.end(), own.begin(), own.end());
  return env;
}

std::unique_ptr<CloudProcess> CloudFixture::startInstance(const std::string& logName) const {
  return std::make_unique<CloudProcess>(m_dev.cloudToml, instanceEnv(), m_temp.file(logName));
}

void CloudFixture::startService(const Environment& extra) {
  // The old process is stopped and reaped before the new one is made. Otherwise both would run at
  // once on the store, and the new one would truncate service.log under the old one. After a
  // restart the log therefore holds only the new run.
  m_service.reset();
  // The extra settings, later, win over the test's own.
  Environment env = instanceEnv();
  env.insert(env.end(), extra.begin(), extra.end());
  m_service = std::make_unique<CloudProcess>(m_dev.cloudToml, env, m_temp.file("service.log"));
}

// Needs a running service. A restart may land on another port, so tests make a new client after
// startService.
CloudClient CloudFixture::client() const {
  return CloudClient(m_service->baseUrl(), m_dev.caFile, m_dev.appId, m_dev.appKey);
}

std::string CloudFixture::serviceLog() const { return readFile(m_temp.file("service.log")); }

std::string CloudFixture::serviceLogHolding(const std::string& needle) const {
  std::string log;
  // The result of the wait is dropped: after a timeout the last log read is returned without the
  // needle, so callers check for it themselves and can print what was there.
  testsupport::waitUntil([&] {
    log = serviceLog();
    return log.find(needle) != std::string::npos;
  });
  return log;
}

std::string CloudFixture::registerUser(CloudClient& c, const std::string& username, const std::string& email) {
  const nlohmann::json body = {{"username", username}, {"password", m_dev.accountPassword}, {"email", email}};
  const Reply r = c.post("/user", body.dump());
  EXPECT_EQ(r.status, 200) << r.body;
  const std::string id = r.json().value("id", "");
  if (!id.empty()) {
    const std::lock_guard lock(m_tokensMutex);
    m_usernames[id] = username;
  }
  return id;
}

std::string CloudFixture::ownerToken(CloudClient& c, const std::string& id) {
  // Tests update from several threads at once: one login per record, the others wait for it.
  const std::lock_guard lock(m_tokensMutex);
  const auto known = m_tokens.find(id);
  if (known != m_tokens.end()) return known->second;
  const auto name = m_usernames.find(id);
  if (name == m_usernames.end()) {
    ADD_FAILURE() << "no user registered by this test has the id " << id;
    return "";
  }
  return m_tokens[id] = loginToken(c, name->second);
}

std::vector<std::string> CloudFixture::asOwner(CloudClient& c, const std::string& id, std::vector<std::string> more) {
  more.push_back("authorization: " + ownerToken(c, id));
  return more;
}

std::string CloudFixture::loginToken(CloudClient& c, const std::string& username) {
  const nlohmann::json body = {{"username", username}, {"password", m_dev.accountPassword}};
  const Reply r = c.post("/user/login", body.dump(), {"X-HTTP-Method-Override: POST"});
  EXPECT_EQ(r.status, 200) << r.body;
  return r.json().value("id", "");
}

Finished CloudFixture::admin(const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"--config", m_dev.cloudToml, "admin"};
  all.insert(all.end(), args.begin(), args.end());
  return CloudProcess::run(all, instanceEnv());
}

Reply CloudFixture::setScore(CloudClient& c, const std::string& id, const std::string& score) {
  const nlohmann::json body = {{"score", score}, {"_method", "PUT"}};
  return c.post("/user/" + id, body.dump(), asOwner(c, id, {"X-HTTP-Method-Override: PUT"}));
}

}  // namespace servicetest

namespace servicetest {

void CloudFixture::expectError(const Reply& r, long status) {
  EXPECT_EQ(r.status, status) << r.body;
  const nlohmann::json body = r.json();
  // A failure here leaves only this helper, not the calling test, and keeps the lookups below from
  // running on a body without an error object.
  ASSERT_TRUE(body.is_object() && body.contains("error")) << r.body;
  const nlohmann::json& e = body["error"];
  EXPECT_TRUE(e["name"].is_string() && !e["name"].get<std::string>().empty()) << r.body;
  EXPECT_TRUE(e["message"].is_string() && !e["message"].get<std::string>().empty()) << r.body;
  EXPECT_EQ(e["status"], status) << r.body;
  EXPECT_EQ(e["statusCode"], status) << r.body;
}

}  // namespace servicetest

namespace servicetest {

std::vector<std::string> CloudFixture::storedPasswordHashes() const {
  std::vector<std::string> hashes;
  const std::string sql = "SELECT password_hash FROM users ORDER BY seq";
  if (onPostgres()) {
    service::PgConnection db(m_dev.database);
    const service::PgResult r = db.exec(sql);
    for (int i = 0; i < r.rows(); ++i) hashes.push_back(r.text(i, 0));
    return hashes;
  }
  sqlite3* raw = nullptr;
  // Opened read-only, so that looking at the hashes cannot alter the file the service is using.
  if (sqlite3_open_v2(m_dev.database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return hashes;
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return hashes;
  while (sqlite3_step(stmt) == SQLITE_ROW) hashes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  // The statement has to go before db closes: sqlite3_close refuses a connection that still has
  // open statements.
  sqlite3_finalize(stmt);
  return hashes;
}

}  // namespace servicetest

namespace servicetest {

void CloudFixture::execSql(const std::string& sql) const {
  if (onPostgres()) {
    service::PgConnection db(m_dev.database);
    db.exec(sql);
    return;
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(m_dev.database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  // The service may hold the write lock at this moment; SQLite retries for up to 10 seconds before
  // it reports the database as busy.
  sqlite3_busy_timeout(db.get(), 10000);
  char* error = nullptr;
  const int rc = sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error);
  // The text is copied before sqlite3_free releases it. On success error stays null, which
  // sqlite3_free accepts.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

}  // namespace servicetest
