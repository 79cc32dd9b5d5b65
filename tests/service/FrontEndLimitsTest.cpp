// The front end's limits and time-outs: each bad request gets its status (or its connection closed),
// and the service keeps answering others meanwhile.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "CloudFixture.h"
#include "TlsProbe.h"
#include "platform/core/Config.h"
#include "service/setup/SelfSignedCertificate.h"

namespace servicetest {
namespace {

constexpr auto kCloseWait = std::chrono::seconds(20);  // far beyond each time-out below

class FrontEndLimitsTest : public CloudFixture {
 protected:
  // Time-outs short enough for the cases to wait them out, and long enough that every ordinary request
  // of the cases (a handshake, a 64 KiB body) beats them on a busy machine.
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_max_header_bytes", "4096"}, {"ORBIT_HOP_CLOUD_max_header_count", "20"},
            {"ORBIT_HOP_CLOUD_handshake_timeout_ms", "1500"}, {"ORBIT_HOP_CLOUD_header_timeout_ms", "1500"},
            {"ORBIT_HOP_CLOUD_body_timeout_ms", "1500"},      {"ORBIT_HOP_CLOUD_idle_timeout_ms", "1500"},
            {"ORBIT_HOP_CLOUD_requests_per_connection", "3"}};
  }
  int port() const { return TlsProbe::portOf(m_service->baseUrl()); }
  void expectOthersServed() {
    CloudClient other = client();
    EXPECT_EQ(other.get("/user").status, 200);
  }
};

TEST_F(FrontEndLimitsTest, RequestsOverALimitGetTheirStatus) {
  std::vector<std::string> manyHeaders;
  // Thirty headers exceed the count of 20 but take only about 440 bytes, far below the 4096
  // allowed, so this case reaches the count limit and not the byte limit.
  for (int i = 0; i < 30; ++i) manyHeaders.push_back("X-Extra-" + std::to_string(i) + ": v");
  // The plain oversized body is 65,537 bytes, one over 64 KiB. The chunked one announces no total
  // length, so its size shows only as it is read. Neither is JSON, so a 413 also shows that the
  // size is judged before the body is parsed, which would give 400.
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> headers;
    long status;
  } cases[] = {
      {"header bytes", "", {"X-Pad: " + std::string(5000, 'a')}, 431},
      {"header count", "", manyHeaders, 431},
      {"gzip body", R"({"username":"a","password":"b"})", {"Content-Encoding: gzip"}, 415},
      {"deflate body", R"({"username":"a","password":"b"})", {"Content-Encoding: deflate"}, 415},
      {"body over the limit", std::string(64 * 1024 + 1, 'x'), {}, 413},
      {"chunked body over the limit", std::string(70 * 1024, 'x'), {"Transfer-Encoding: chunked"}, 413},
      {"identity encoding is plain", R"({"username":"plain","password":"b"})", {"Content-Encoding: identity"}, 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // One client per case, so a connection closed after a refusal cannot disturb the next case.
    CloudClient c = client();
    const Reply r = c.post("/user", k.body, k.headers);
    if (k.status == 200) {
      EXPECT_EQ(r.status, 200) << r.body;
    } else {
      expectError(r, k.status);
    }
    expectOthersServed();
  }
}

TEST_F(FrontEndLimitsTest, SlowAndSilentConnectionsAreClosed) {
  // The rows stall at four successive points: before TLS, inside the head (its closing blank line
  // is missing), inside the body (1 of 100 bytes sent) and after a complete reply. Each meets a
  // different one of the four 300 ms time-outs.
  struct Case {
    const char* name;
    bool handshake;
    std::string sent;
    bool replied;
  } cases[] = {
      {"no TLS handshake", false, "", false},
      {"half a request head", true, "GET /healthz HTTP/1.1\r\nHost: x\r\n", false},
      {"a body shorter than its length", true, "POST /mcm/api/user HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{", false},
      {"idle after a reply", true, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TlsProbe probe(port());
    if (k.handshake) {
      ASSERT_TRUE(probe.handshake());
      ASSERT_TRUE(probe.send(k.sent));
    }
    // This comes before the wait for the close, so a service held up by the stalled connection
    // would fail here.
    expectOthersServed();
    const std::string got = probe.readUntilClosed(kCloseWait);
    EXPECT_TRUE(probe.closed());
    // Only a 200 is looked for; an error reply sent before the close would also count as not
    // replied.
    EXPECT_EQ(got.find("HTTP/1.1 200 OK") != std::string::npos, k.replied) << got;
  }
}

TEST_F(FrontEndLimitsTest, AConnectionServesItsNumberOfRequestsThenCloses) {
  TlsProbe probe(port());
  ASSERT_TRUE(probe.handshake());
  std::string four;
  // All four requests go out in one send, so the fourth is already on its way when the third, the
  // last one allowed, is answered.
  for (int i = 0; i < 4; ++i) four += "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_TRUE(probe.send(four));
  const std::string got = probe.readUntilClosed(kCloseWait);
  EXPECT_TRUE(probe.closed());
  std::size_t replies = 0;
  // Restarting one character past each hit counts every status line once. Three are expected for
  // four requests.
  for (auto at = got.find("HTTP/1.1 200 OK"); at != std::string::npos; at = got.find("HTTP/1.1 200 OK", at + 1))
    ++replies;
  EXPECT_EQ(replies, 3u) << got;
  EXPECT_NE(got.find("Connection: close"), std::string::npos) << got;
}

// Reads the resident size from Linux's /proc. For "VmRSS:   12345 kB", substr(6) drops the label
// and stol skips the blanks and stops at the unit, giving 12345. Returns -1 when the file cannot
// be opened or has no such line.
long residentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TEST_F(FrontEndLimitsTest, MemoryStaysBoundedAcrossHeaderFloodsAndLargeBodies) {
  // Each added line is 8 bytes, so 1 MiB holds about 131,000 headers, and the head is never
  // finished. The service has to refuse it while still reading.
  std::string flood = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
  while (flood.size() < 1024 * 1024) flood += "X-a: b\r\n";
  // The head declares 50 MiB, but the test sends only 256 KiB after it, so the 413 has to come
  // without waiting for the whole body.
  const std::string bigBody = "POST /mcm/api/user HTTP/1.1\r\nHost: x\r\nContent-Length: 52428800\r\n\r\n";
  // Returns what the service sent before closing. The checks are EXPECTs because gtest's ASSERTs
  // work only in functions returning void.
  const auto attack = [&](const std::string& bytes) -> std::string {
    TlsProbe probe(port());
    EXPECT_TRUE(probe.handshake());
    probe.send(bytes);  // the service may close before all of it is sent
    const std::string got = probe.readUntilClosed(kCloseWait);
    EXPECT_TRUE(probe.closed());
    return got;
  };
  attack(flood);  // the first one warms the allocator
  const long before = residentKiB(m_service->pid());
  for (int i = 0; i < 8; ++i) {
    EXPECT_NE(attack(flood).find("431"), std::string::npos);
    EXPECT_NE(attack(bigBody + std::string(256 * 1024, 'x')).find("413"), std::string::npos);
  }
  const long after = residentKiB(m_service->pid());
  // A value of -1 would mean the reading failed and the difference below says nothing.
  ASSERT_GT(before, 0);
  // The bound is 64 MiB over 16 further connections.
  EXPECT_LT(after - before, 64 * 1024) << "resident memory grew from " << before << " KiB to " << after << " KiB";
  expectOthersServed();
}

class ConnectionCapTest : public CloudFixture {
 protected:
  // Both time-outs are ten minutes, far longer than the 20 s wait, so a close seen in the test
  // comes from the cap and not from idling.
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_max_connections", "4"}, {"ORBIT_HOP_CLOUD_idle_timeout_ms", "600000"},
            {"ORBIT_HOP_CLOUD_handshake_timeout_ms", "600000"}};
  }
};

TEST_F(ConnectionCapTest, ANewConnectionAtTheCapClosesTheLongestIdle) {
  const int port = TlsProbe::portOf(m_service->baseUrl());
  std::vector<std::unique_ptr<TlsProbe>> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<TlsProbe>(port));
    ASSERT_TRUE(idle.back()->handshake());
    // A full round trip, so that the service has taken this connection before the next one comes.
    ASSERT_TRUE(idle.back()->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_NE(idle.back()->readUntil("{\"status\":\"ok\"}", kCloseWait).find("200 OK"), std::string::npos);
  }
  // The fifth connection, with four held open: it must be served, not turned away.
  CloudClient c = client();
  EXPECT_EQ(c.get("/user").status, 200);
  // The probes were opened and used in order, so the front one has been idle longest. The back
  // one, idle for the shortest time, must still answer.
  idle.front()->readUntilClosed(kCloseWait);
  EXPECT_TRUE(idle.front()->closed());
  EXPECT_TRUE(idle.back()->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_NE(idle.back()->readUntil("{\"status\":\"ok\"}", kCloseWait).find("200 OK"), std::string::npos);
  EXPECT_FALSE(idle.back()->closed());
}

using ProcessTest = CloudFixture;

// A port still taken may be free soon (the old process is ending): exit code 1, which the unit restarts.
TEST_F(ProcessTest, ASecondInstanceOnATakenPortExitsWithOneClearLine) {
  const std::string port = std::to_string(TlsProbe::portOf(m_service->baseUrl()));
  Environment env = instanceEnv();
  env.emplace_back("ORBIT_HOP_CLOUD_port", port);
  const Finished second = CloudProcess::run({"--config", m_dev.cloudToml}, env);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("ERROR cannot listen on 127.0.0.1 port " + port), std::string::npos) << second.err;
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
  EXPECT_EQ(client().get("/user").status, 200);
}

TEST_F(ProcessTest, SigtermEndsTheServiceWithIdleAndSlowClientsConnected) {
  // Long time-outs keep the held connections from expiring by themselves before SIGTERM. The port
  // is read after this start, since it belongs to the new process.
  startService({{"ORBIT_HOP_CLOUD_idle_timeout_ms", "600000"}, {"ORBIT_HOP_CLOUD_header_timeout_ms", "600000"},
                {"ORBIT_HOP_CLOUD_handshake_timeout_ms", "600000"}});
  const int port = TlsProbe::portOf(m_service->baseUrl());
  std::vector<std::unique_ptr<TlsProbe>> held;
  for (int i = 0; i < 20; ++i) {
    held.push_back(std::make_unique<TlsProbe>(port));
    // Of the 20 probes, 5 (0, 4, 8...) never start TLS, 5 (2, 6, 10...) stop inside a request
    // head, and the 10 odd ones sit idle after the handshake.
    if (i % 4 == 0) continue;  // no handshake at all
    ASSERT_TRUE(held.back()->handshake());
    if (i % 2 == 0) {
      ASSERT_TRUE(held.back()->send("GET /healthz HTTP/1.1\r\nHo"));  // a slow head
    }
  }
  EXPECT_EQ(m_service->stop(SIGTERM), 0);  // by itself: stop() would have killed it after 30 s
  for (auto& p : held) {
    p->readUntilClosed(kCloseWait);
    EXPECT_TRUE(p->closed());
  }
}

TEST_F(ProcessTest, SighupLoadsANewCertificateForNewConnectionsAndKeepsOpenOnes) {
  const int port = TlsProbe::portOf(m_service->baseUrl());
  // Opened before the reload and used again at the very end, to show that it outlives the change
  // of certificate.
  TlsProbe open(port);
  ASSERT_TRUE(open.handshake());
  const auto fresh = service::SelfSignedCertificate::create({"localhost"}, {"127.0.0.1"}, 2);
  const auto game = platform::Config::load(m_dev.cloudToml, "ORBIT_HOP_TEST_NONE_");
  const std::string oldCa = m_temp.file("old-ca.pem");  // the dev setup's CA file is the certificate itself
  // This copy has to be made before the certificate is overwritten, or the old one could be lost
  // for the check with withOld. Each temporary stream closes at the end of its statement, so the
  // files are complete before the signal is sent.
  std::ofstream(oldCa) << readFile(m_dev.caFile);
  std::ofstream(game.string("cert_file", "")) << fresh.certificatePem;
  std::ofstream(game.string("key_file", "")) << fresh.privateKeyPem;
  const std::string newCa = m_temp.file("new-ca.pem");
  std::ofstream(newCa) << fresh.certificatePem;

  ASSERT_EQ(kill(m_service->pid(), SIGHUP), 0);
  // Until the reload has happened, new connections still get the old certificate.
  long status = 0;
  // At most 400 tries with 50 ms pauses, about 20 s of sleeping. Each try needs a new client,
  // because only a new handshake can show the new certificate; newCa does not match the old one,
  // so get() throws until the reload.
  for (int i = 0; i < 400 && status != 200; ++i) {
    CloudClient attempt(m_service->baseUrl(), newCa, m_dev.appId, m_dev.appKey);
    try {
      status = attempt.get("/user").status;
    } catch (const std::runtime_error&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  EXPECT_EQ(status, 200);
  EXPECT_NE(serviceLog().find("SIGHUP"), std::string::npos);
  CloudClient withOld(m_service->baseUrl(), oldCa, m_dev.appId, m_dev.appKey);
  EXPECT_THROW(withOld.get("/user"), std::runtime_error);  // the old certificate is no longer served
  ASSERT_TRUE(open.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_NE(open.readUntil("{\"status\":\"ok\"}", kCloseWait).find("200 OK"), std::string::npos);
}

}  // namespace
}  // namespace servicetest
