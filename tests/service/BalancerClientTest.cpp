// HAProxy in TCP mode in front of the service, sending the PROXY protocol (send-proxy-v2): the service's
// log and its limits see each client the balancer accepted, not the balancer. Two frontends stand for two
// clients: each gives its connections a source address of its own (set-src), as if they came from there,
// and an IPv4 destination (set-dst) for the header to carry both as TCP over IPv4.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BoundedWait.h"
#include "ChildProcess.h"
#include "CloudFixture.h"

namespace servicetest {
namespace {

constexpr int kLoginLimit = 3;

class BalancerClientTest : public CloudFixture {
 protected:
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_proxy_protocol", "true"},
            {"ORBIT_HOP_CLOUD_trusted_proxies", "127.0.0.1"},
            {"ORBIT_HOP_CLOUD_login_failures_per_minute", std::to_string(kLoginLimit)}};
  }

  void startBalancer() {
    const std::string instance = m_service->rootUrl().substr(std::string("https://").size());
    const std::string config = m_temp.file("haproxy.cfg");
    std::ofstream(config) << "global\n    log stderr format short local0 notice\n"
                          << "defaults\n    mode tcp\n    log global\n    timeout connect 5s\n"
                          << "    timeout client 60s\n    timeout server 60s\n"
                          << "frontend client_a\n    bind unix@" << m_temp.file("a.sock") << "\n"
                          << "    tcp-request connection set-src ipv4(198.51.100.1)\n"
                          << "    tcp-request connection set-dst ipv4(192.0.2.80)\n    default_backend cloud\n"
                          << "frontend client_b\n    bind unix@" << m_temp.file("b.sock") << "\n"
                          << "    tcp-request connection set-src ipv4(198.51.100.2)\n"
                          << "    tcp-request connection set-dst ipv4(192.0.2.80)\n    default_backend cloud\n"
                          << "backend cloud\n    server cloud1 " << instance << " send-proxy-v2\n";
    testsupport::Output output;
    output.stdoutPath = m_temp.file("haproxy.log");
    m_haproxy = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/sbin/haproxy", "-db", "-f", config}, Environment{}, output);
  }

  CloudClient through(const std::string& socketName) {
    CloudClient c = client();
    c.throughUnixSocket(m_temp.file(socketName));
    const auto answers = [&] {
      try {
        return c.get("/user/none/exists").status == 200;
      } catch (const std::exception&) {
        return false;  // not listening yet
      }
    };
    EXPECT_TRUE(testsupport::waitUntil(answers, testsupport::kWaitGuard, std::chrono::milliseconds(50)))
        << readFile(m_temp.file("haproxy.log"));
    return c;
  }

  std::unique_ptr<testsupport::ChildProcess> m_haproxy;  // killed and reaped when the test ends
};

TEST_F(BalancerClientTest, TheLogAndTheLimitsSeeEachClientBehindTheBalancer) {
  if (!std::filesystem::exists("/usr/sbin/haproxy")) GTEST_SKIP() << "haproxy is not installed (scripts/bootstrap)";
  startBalancer();
  CloudClient a = through("a.sock");
  CloudClient b = through("b.sock");
  for (int i = 0; i < kLoginLimit; ++i) expectError(a.post("/user/login", R"({"username":"ann","password":"x"})"), 401);
  expectError(a.post("/user/login", R"({"username":"bob","password":"x"})"), 429);
  // The other client, through the same balancer, is not held back by the first one's failures.
  expectError(b.post("/user/login", R"({"username":"bob","password":"x"})"), 401);
  b.get("/user/marked-by-b");
  const std::string log = serviceLogHolding("marked-by-b");
  EXPECT_NE(log.find("198.51.100.1 POST /mcm/api/user/login 401"), std::string::npos) << log;
  EXPECT_NE(log.find("198.51.100.2 GET /mcm/api/user/marked-by-b 404"), std::string::npos) << log;
  EXPECT_EQ(log.find("127.0.0.1 POST"), std::string::npos) << log;
}

}  // namespace
}  // namespace servicetest
