// The front end under pressure and at the edges of HTTP: transfer codings and Host, slow readers of a big
// reply, the cap under slow heads, running out of descriptors, the metrics listener off the API's port,
// and the request log's modes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BoundedWait.h"
#include "CloudFixture.h"
#include "TlsProbe.h"

namespace servicetest {
namespace {

namespace fs = std::filesystem;
constexpr auto kCloseWait = std::chrono::seconds(20);

int portOf(const CloudProcess& service) { return TlsProbe::portOf(service.baseUrl()); }

using FrontEndProtocolTest = CloudFixture;

TEST_F(FrontEndProtocolTest, TransferCodingsOtherThanChunkedAre501AndABodyWithoutLengthOrHttp11WithoutHostAre400) {
  const std::string body = R"({"username":"a","password":"b"})";
  const std::string chunked = "1f\r\n" + body + "\r\n0\r\n\r\n";
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  } cases[] = {
      {"gzip before chunked",
       "POST /mcm/api/user/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunked, "501"},
      {"gzip alone", "POST /mcm/api/user/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n" + body, "501"},
      {"two fields, one gzip",
       "POST /mcm/api/user/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
           chunked,
       "501"},
      // Unsigned, so the API refuses it; but it got through the front end with its body decoded.
      {"chunked alone", "POST /mcm/api/user/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked,
       "401"},
      {"a POST without a length or chunks", "POST /mcm/api/user/login HTTP/1.1\r\nHost: x\r\n\r\n", "400"},
      {"HTTP/1.1 without Host", "GET /healthz HTTP/1.1\r\n\r\n", "400"},
      {"HTTP/1.0 needs no Host", "GET /healthz HTTP/1.0\r\n\r\n", "200"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TlsProbe probe(portOf(*m_service));
    ASSERT_TRUE(probe.handshake());
    ASSERT_TRUE(probe.send(k.request));
    const std::string got = probe.readUntil("}", kCloseWait);
    EXPECT_EQ(got.rfind(std::string("HTTP/1.1 ") + k.status + " ", 0), 0u) << got;
  }
  EXPECT_EQ(client().get("/user").status, 200);
}

TEST_F(FrontEndProtocolTest, MetricsHaveAListenerOfTheirOwnAndNotTheApiPort) {
  const std::string url = m_service->metricsUrl();
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << serviceLog();
  CloudClient c = client();
  ASSERT_EQ(c.get("/user").status, 200);
  // A request is counted just after its reply has gone: a scrape a moment later sees it.
  const std::string series = "orbit_hop_cloud_requests_total{method=\"GET\",route=\"/mcm/api/{class}\"";
  Reply scraped;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    scraped = c.send("GET", url, "", {}, {});
    return scraped.status == 200 && scraped.body.find(series) != std::string::npos;
  })) << scraped.status << "\n"
      << scraped.body;
  EXPECT_EQ(c.send("GET", url.substr(0, url.rfind('/')) + "/healthz", "", {}, {}).status, 404);
  const Reply onApi = c.send("GET", m_service->rootUrl() + "/metrics", "", {}, {});
  EXPECT_EQ(onApi.status, 404);
  EXPECT_EQ(onApi.body.find("orbit_hop_cloud_"), std::string::npos);
}

// A big file from the web root, read slowly or not at all.
class SlowReaderTest : public CloudFixture {
 protected:
  static constexpr std::size_t kFileBytes = 16 * 1024 * 1024;
  // Long enough that the steady reader's pauses, and a busy machine's, stay well inside it.
  static constexpr int kWriteTimeoutMs = 1000;
  SlowReaderTest() {
    fs::create_directories(m_site.path() / "site");
    std::ofstream(m_site.path() / "site" / "index.html") << "page";
    std::ofstream(m_site.path() / "site" / "big.bin", std::ios::binary) << std::string(kFileBytes, 'b');
  }
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_web_root", (m_site.path() / "site").string()},
            {"ORBIT_HOP_CLOUD_write_timeout_ms", std::to_string(kWriteTimeoutMs)}};
  }
  TempDir m_site;
};

TEST_F(SlowReaderTest, AReaderThatKeepsTakingBytesGetsTheWholeReplyAndOneThatStopsIsCut) {
  {
    SCOPED_TRACE("slow but steady: far longer in all than the write time-out");
    TlsProbe probe(portOf(*m_service), std::chrono::milliseconds(0), 64 * 1024);
    ASSERT_TRUE(probe.handshake());
    ASSERT_TRUE(probe.send("GET /big.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    std::string got;
    const auto started = std::chrono::steady_clock::now();
    while (!probe.closed() && got.size() < kFileBytes + 1024) {
      got += probe.readAtMost(128 * 1024, kCloseWait);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    const auto took = std::chrono::steady_clock::now() - started;
    const auto head = got.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(got.size() - head - 4, kFileBytes);
    // The pauses alone add up to several write time-outs, so a deadline for the whole reply would have cut it.
    EXPECT_GT(took, std::chrono::milliseconds(4 * kWriteTimeoutMs));
  }
  {
    SCOPED_TRACE("stops reading");
    TlsProbe probe(portOf(*m_service), std::chrono::milliseconds(0), 64 * 1024);
    ASSERT_TRUE(probe.handshake());
    ASSERT_TRUE(probe.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string got = probe.readAtMost(64 * 1024, kCloseWait);
    ASSERT_EQ(got.rfind("HTTP/1.1 200 OK", 0), 0u);
    // Closed while it waited, long after the time-out; what was already on its way still arrives.
    testsupport::waitUntil([&] { return testsupport::countOf(serviceLog(), "GET /big.bin") == 2; });
    got += probe.readUntilClosed(kCloseWait);
    EXPECT_TRUE(probe.closed());
    EXPECT_LT(got.size(), kFileBytes);
  }
  EXPECT_EQ(client().get("/user").status, 200);
}

class SlowHeadsAtTheCapTest : public CloudFixture {
 protected:
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_max_connections", "4"},
            {"ORBIT_HOP_CLOUD_idle_timeout_ms", "600000"},
            {"ORBIT_HOP_CLOUD_header_timeout_ms", "600000"},
            {"ORBIT_HOP_CLOUD_handshake_timeout_ms", "600000"}};
  }
};

TEST_F(SlowHeadsAtTheCapTest, ConnectionsStillInTheirHeadGoFirstOldestFirstThenIdleOnes) {
  const int port = portOf(*m_service);
  std::vector<std::unique_ptr<TlsProbe>> idle, slow;
  for (int i = 0; i < 2; ++i) {
    idle.push_back(std::make_unique<TlsProbe>(port));
    ASSERT_TRUE(idle.back()->handshake());
    ASSERT_TRUE(idle.back()->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_NE(idle.back()->readUntil("{\"status\":\"ok\"}", kCloseWait).find("200 OK"), std::string::npos);
  }
  for (int i = 0; i < 2; ++i) {
    // Each holds half a head; with its handshake done, the service has it in the table.
    slow.push_back(std::make_unique<TlsProbe>(port));
    ASSERT_TRUE(slow.back()->handshake());
    ASSERT_TRUE(slow.back()->send("GET /healthz HTTP/1.1\r\nHo"));
  }
  // The table is full: each new client takes the place of the oldest slow head, never an idle client's.
  std::vector<std::unique_ptr<CloudClient>> fresh;  // kept open, so that the table stays full
  for (auto& victim : slow) {
    fresh.push_back(std::make_unique<CloudClient>(client()));
    EXPECT_EQ(fresh.back()->get("/user").status, 200);
    victim->readUntilClosed(kCloseWait);
    EXPECT_TRUE(victim->closed());
  }
  for (auto& p : idle) {
    ASSERT_TRUE(p->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(p->readUntil("{\"status\":\"ok\"}", kCloseWait).find("200 OK"), std::string::npos);
  }
}

using OutOfDescriptorsTest = CloudFixture;

std::size_t openDescriptors(pid_t pid) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
  return n;
}

int connectTcp(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(OutOfDescriptorsTest, AcceptWaitsAndWarnsAtMostOnceASecondThenServesAgain) {
  const pid_t pid = m_service->pid();
  ASSERT_EQ(client().get("/user").status, 200);  // its store connections are open before the squeeze
  rlimit before{};
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &before), 0);
  const std::size_t used = openDescriptors(pid);
  const rlimit tight{used + 4, before.rlim_max};
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);
  std::vector<int> held;
  for (int i = 0; i < 40; ++i) {
    const int fd = connectTcp(portOf(*m_service));
    if (fd >= 0) held.push_back(fd);
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return serviceLog().find("accept: ") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const std::string log = serviceLog();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  EXPECT_LE(testsupport::countOf(log, "accept: "), static_cast<std::size_t>(seconds.count()) + 2) << log;

  for (const int fd : held) close(fd);
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &before, nullptr), 0);
  long status = 0;
  testsupport::waitUntil([&] {
    try {
      status = client().get("/user").status;
    } catch (const std::exception&) {
      status = 0;
    }
    return status == 200;
  });
  EXPECT_EQ(status, 200);
}

class RequestLogModeTest : public CloudFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  Environment serviceEnv() const override { return {{"ORBIT_HOP_CLOUD_request_log", GetParam()}}; }
};

TEST_P(RequestLogModeTest, LogsAllRequestsOnlyErrorsOrNone) {
  CloudClient c = client();
  ASSERT_EQ(c.get("/user").status, 200);
  ASSERT_EQ(c.get("/user/no-such-record").status, 404);
  // A last request that every mode but off logs, so that the log is known to be written out.
  ASSERT_EQ(c.get("/user/marker-record").status, 404);
  ASSERT_EQ(m_service->stop(SIGTERM), 0);  // what is pending is written before it exits
  const std::string log = serviceLog();
  const bool all = GetParam() == "all", errors = GetParam() == "errors";
  EXPECT_EQ(log.find("GET /mcm/api/user 200") != std::string::npos, all) << log;
  EXPECT_EQ(log.find("GET /mcm/api/user/no-such-record 404") != std::string::npos, all || errors) << log;
  EXPECT_EQ(log.find("GET /mcm/api/user/marker-record 404") != std::string::npos, all || errors) << log;
}

INSTANTIATE_TEST_SUITE_P(Modes, RequestLogModeTest, ::testing::Values("all", "errors", "off"));

}  // namespace
}  // namespace servicetest
