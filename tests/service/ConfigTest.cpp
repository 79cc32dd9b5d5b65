// Starting the service: the dev setup it writes, bad configurations, health check and request log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "CloudFixture.h"
#include "platform/core/Config.h"

namespace servicetest {
namespace {

// True when text has the shape of the pattern: 'd' a decimal digit, 'h' an upper-case hex digit, else itself.
bool hasShape(const std::string& text, const std::string& pattern) {
  // Equal lengths keep pattern[i] in range below. "A1" fits "Ad" but "Ab" does not, since 'd'
  // takes decimal digits only; 'd' and 'h' cannot stand for themselves in a pattern.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (pattern[i] == 'd' ? !digit : pattern[i] == 'h' ? !(digit || (c >= 'A' && c <= 'F')) : c != pattern[i])
      return false;
  }
  return true;
}

TEST(ServiceSetupTest, InitDevWritesAMatchingPairOfConfigurations) {
  const TempDir temp;
  const std::string dir = temp.file("setup");
  const Finished made = CloudProcess::run({"--init-dev", dir}, {});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto cloud = platform::Config::load(dir + "/cloud.toml", "ORBIT_HOP_TEST_NONE_");
  const auto game = platform::Config::load(dir + "/game.toml", "ORBIT_HOP_TEST_NONE_");

  EXPECT_TRUE(hasShape(game.string("AppID", ""), "Addddddddddddd")) << game.string("AppID", "");
  EXPECT_TRUE(hasShape(game.string("AppKey", ""), "hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh")) << game.string("AppKey", "");
  EXPECT_EQ(game.string("accountPassword", "").size(), 6u);
  EXPECT_EQ(cloud.string("AppID", ""), game.string("AppID", ""));
  EXPECT_EQ(cloud.string("AppKey", ""), game.string("AppKey", ""));
  // The fallback of 0 lies below the accepted range, so a missing port fails the next check
  // instead of passing unnoticed.
  const std::int64_t port = cloud.integer("port", 0);
  EXPECT_GE(port, 20000);
  EXPECT_LE(port, 40000);
  EXPECT_EQ(game.string("UrlMcm", ""), "https://127.0.0.1:" + std::to_string(port) + "/mcm/api");
  // The client is given the service's own certificate as its CA file, which is how it can verify
  // the TLS connection without an outside authority.
  EXPECT_EQ(game.string("ca_file", ""), cloud.string("cert_file", ""));
  EXPECT_NE(readFile(dir + "/cert.pem").find("BEGIN CERTIFICATE"), std::string::npos);

  struct stat key {};
  ASSERT_EQ(stat((dir + "/key.pem").c_str(), &key), 0);
  // The mask 077 picks the group and other bits: mode 0600 leaves 0, while 0640 would leave 040
  // and fail.
  EXPECT_EQ(key.st_mode & 077, 0u);  // the private key is for its owner only

  // A second run leaves the existing setup untouched.
  const std::string before = readFile(dir + "/game.toml") + readFile(dir + "/key.pem");
  // The run has to succeed as well as change nothing, so setup can be repeated. Comparing the key
  // along with game.toml would show a regenerated key even if the configuration stayed the same.
  const Finished again = CloudProcess::run({"--init-dev", dir}, {});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(readFile(dir + "/game.toml") + readFile(dir + "/key.pem"), before);

  // Two setups never share credentials.
  const Finished other = CloudProcess::run({"--init-dev", temp.file("other")}, {});
  ASSERT_EQ(other.exitCode, 0);
  EXPECT_NE(platform::Config::load(temp.file("other") + "/game.toml", "X_").string("AppKey", ""),
            game.string("AppKey", ""));
}

TEST(ServiceSetupTest, ABadConfigurationIsAClearErrorWithExitCode2) {
  const TempDir temp;
  const std::string dir = temp.file("setup");
  ASSERT_EQ(CloudProcess::run({"--init-dev", dir}, {}).exitCode, 0);
  const std::string config = dir + "/cloud.toml";
  std::ofstream(temp.file("broken.toml")) << "port = [unclosed\n";
  struct Case {
    std::vector<std::string> args;
    Environment env;
    std::string mentions;
  };
  const std::vector<Case> cases = {
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_AppKey", ""}}, "AppKey"},
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_AppID", ""}}, "AppID"},
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_port", "https"}}, "port"},
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_port", "70000"}}, "port"},
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_max_body_bytes", "0"}}, "max_body_bytes"},
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_login_failures_per_minute", "0"}}, "login_failures_per_minute"},
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_trust_forwarded_for", "maybe"}}, "trust_forwarded_for"},
      {{"--config", config, "admin", "show", "x"}, {{"ORBIT_HOP_CLOUD_AppKey", ""}}, "AppKey"},
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_web_root", temp.file("no-such-folder")}}, "web_root"},
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_cors_origins", "https://ok.example.com *"}}, "cors_origins"},
      {{"--config", config}, {{"ORBIT_HOP_CLOUD_cert_file", temp.file("missing.pem")}}, "certificate"},
      {{"--config", temp.file("broken.toml")}, {}, "TOML"},
      {{"--config", temp.file("absent.toml")}, {}, "absent.toml"},
      {{}, {}, "nothing to do"},
      {{"--serve"}, {}, "unknown option '--serve'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mentions);
    Environment env = {{"ORBIT_HOP_CLOUD_database", temp.file("db.sqlite")}, {"ORBIT_HOP_CLOUD_port", "0"}};
    for (const auto& e : k.env) {  // the case's own value replaces the default
      std::erase_if(env, [&](const auto& d) { return d.first == e.first; });
      env.push_back(e);
    }
    const Finished f = CloudProcess::run(k.args, env);
    EXPECT_EQ(f.exitCode, 2) << f.err;
    EXPECT_NE(f.err.find(k.mentions), std::string::npos) << f.err;
    EXPECT_EQ(f.out.find("listening on"), std::string::npos);
  }
}

class ServiceRunTest : public CloudFixture {};

TEST_F(ServiceRunTest, HealthCheckNeedsNoKeysAndTheLogKeepsSecretsOut) {
  CloudClient c = client();
  // The health path lies beside /mcm/api rather than under it, so the address is built from
  // rootUrl. No headers are passed, and the check must still answer 200.
  const Reply health = c.send("GET", m_service->rootUrl() + "/healthz", "", {}, {});
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.json()["status"], "ok");

  const std::string id = registerUser(c, "device-log-name");
  // The raw string ends inside the open password value; the password and the closing quote and
  // brace are appended to it. The reply is not checked here, but the log must later show this
  // request with status 200.
  c.post("/user/login", R"({"username":"device-log-name","password":")" + m_dev.accountPassword + "\"}");
  // The filter travels in the query string, which puts "filter" and "DESC" where a log of full
  // request targets would show them.
  c.get("/user" + CloudClient::filter(R"({"order":"score DESC","limit":12})"));
  c.get("/user/" + id, {"X-APICloud-AppKey: replaced"});

  // The exit code must be 0, so the service has to handle SIGTERM and end by itself; death by the
  // signal would give -1.
  ASSERT_EQ(m_service->stop(SIGTERM), 0);  // a line is written just after its reply; stopping flushes them all
  const std::string log = serviceLog();
  // The status follows the path directly, so "GET /mcm/api/user 200" is found only if the filtered
  // request is logged without its query. The line for the single record is matched without a
  // status.
  for (const std::string& line : {std::string("POST /mcm/api/user 200"), std::string("POST /mcm/api/user/login 200"),
                                  std::string("GET /mcm/api/user 200"), "GET /mcm/api/user/" + id,
                                  std::string("GET /healthz 200")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // These strings cover the places a request can leak from: the password and user name were sent
  // in bodies, the last two in a query.
  for (const std::string& secret : {m_dev.accountPassword, m_dev.appKey, std::string("device-log-name"),
                                    std::string("DESC"), std::string("filter")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
}

TEST_F(ServiceRunTest, ARestartedServiceServesTheSameRecords) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-r", "Kept");
  ASSERT_EQ(setScore(c, id, "42").status, 200);
  // SIGINT must end the service as cleanly as SIGTERM does. The process is already reaped when
  // startService drops it, so no second signal is sent.
  ASSERT_EQ(m_service->stop(SIGINT), 0);
  startService();
  // A new client is needed because the restarted service may have been given a different port.
  CloudClient again = client();
  const nlohmann::json record = again.get("/user/" + id).json();
  EXPECT_EQ(record["score"], "42");
  EXPECT_EQ(record["email"], "Kept");
}

}  // namespace
}  // namespace servicetest
