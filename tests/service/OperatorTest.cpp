// The service as an operator runs it: --help and --version, GET /metrics, unknown keys warned about,
// and the sample configuration that documents every key.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "BoundedWait.h"
#include "CloudFixture.h"
#include "platform/core/Config.h"
#include "service/http/Metrics.h"
#include "service/setup/ServiceConfig.h"

namespace servicetest {
namespace {

// The value of one series in a Prometheus text, or -1 when the series is absent.
double seriesValue(const std::string& text, const std::string& series) {
  // A series matches only at the start of a line and with the space that precedes its value, so a
  // name that is merely the beginning of a longer one is not taken for it. The first match wins.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
  // The series read in these tests cannot be negative, so -1 is never mistaken for a real value.
  return -1;
}

TEST(ServiceCommandLineTest, HelpAndVersionExitZeroOnStandardOutput) {
  const Finished help = CloudProcess::run({"--help"}, {});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word : {"--config", "--init-dev", "--version", "ORBIT_HOP_CLOUD_"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  const Finished version = CloudProcess::run({"--version"}, {});
  EXPECT_EQ(version.exitCode, 0);
  const std::string prefix = "orbit-hop-cloud ";
  // The prefix must be there before it is cut off, so a mismatch ends the test.
  ASSERT_EQ(version.out.rfind(prefix, 0), 0u) << version.out;
  const std::string number = version.out.substr(prefix.size());
  EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << version.out;
  // The first character that is neither digit nor dot must be the last one, the newline. For
  // "1.2.3\n" that is index 5 of 6 characters; any suffix after the number would be found earlier.
  EXPECT_EQ(number.find_first_not_of("0123456789."), number.size() - 1) << version.out;
  EXPECT_EQ(number.back(), '\n');
  // Anything else is still a usage error, pointing at --help.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--verbose"}, {"--help", "x"}}) {
    // Covers no arguments at all, an unknown option, and a known option with something after it.
    const Finished bad = CloudProcess::run(args, {});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("(see --help)"), std::string::npos);
  }
}

// A label value taken from an id would start a new time series for each record. Ids and class
// names are therefore replaced by placeholders, while login and logout keep routes of their own.
// Matching goes by whole path segments: "/mcm/apiary" is not under "/mcm/api", and paths of
// unknown shape all share "other".
TEST(MetricsTest, RoutesKeepIdsOutOfTheLabels) {
  const struct {
    const char* path;
    const char* route;
  } cases[] = {
      {"/healthz", "/healthz"},
      {"/metrics", "/metrics"},
      {"/mcm/api/user", "/mcm/api/{class}"},
      {"/mcm/api/user/login", "/mcm/api/user/login"},
      {"/mcm/api/user/logout", "/mcm/api/user/logout"},
      {"/mcm/api/user/5f0c1a2b", "/mcm/api/{class}/{id}"},
      {"/mcm/api/other/5f0c1a2b", "/mcm/api/{class}/{id}"},
      {"/mcm/api/user/5f0c1a2b/exists", "/mcm/api/{class}/{id}/exists"},
      {"/mcm/api/user/5f0c1a2b/more", "other"},
      {"/mcm/apiary", "other"},
      {"/mcm/api/a/b/c/d", "other"},
      {"/", "other"},
      {"/etc/passwd", "other"},
  };
  for (const auto& c : cases) EXPECT_EQ(service::Metrics::routeOf(c.path), c.route) << c.path;
}

TEST(MetricsTest, RendersCountersGaugeAndCumulativeHistogram) {
  service::Metrics m;
  using std::chrono::milliseconds;
  // The three GETs differ in id but share one route, so they land in the same histogram with 3 ms,
  // 30 ms and 7 s. The method BREW is not a known one and must be counted as "other".
  m.recordRequest("GET", "/mcm/api/user/a1", 200, milliseconds(3));
  m.recordRequest("GET", "/mcm/api/user/b2", 200, milliseconds(30));
  m.recordRequest("GET", "/mcm/api/user/c3", 404, std::chrono::seconds(7));
  m.recordRequest("BREW", "/mcm/api/user", 405, milliseconds(1));
  m.connectionOpened();
  m.connectionOpened();
  m.connectionClosed();
  m.storeError();
  m.loginRefused();
  m.loginRefused();
  const std::string text = m.render();
  const std::string read = "method=\"GET\",route=\"/mcm/api/{class}/{id}\"";
  EXPECT_EQ(seriesValue(text, "orbit_hop_cloud_requests_total{" + read + ",status=\"200\"}"), 2);
  EXPECT_EQ(seriesValue(text, "orbit_hop_cloud_requests_total{" + read + ",status=\"404\"}"), 1);
  EXPECT_EQ(seriesValue(text, "orbit_hop_cloud_requests_total{method=\"other\",route=\"/mcm/api/{class}\",status=\"405\"}"),
            1);
  // Left without its closing brace so that each check can add its own "le" label. Status is not
  // part of the histogram's labels, so the 404 is counted along with the two 200s.
  const std::string bucket = "orbit_hop_cloud_request_duration_seconds_bucket{" + read;
  // Buckets are cumulative: none of the requests took up to 1 ms, one up to 5 ms, two up to 50 ms.
  // The 7 s request is above the 5 s bound, so that bucket stays at two and only +Inf reaches
  // three.
  EXPECT_EQ(seriesValue(text, bucket + ",le=\"0.001\"}"), 0);
  EXPECT_EQ(seriesValue(text, bucket + ",le=\"0.005\"}"), 1);
  EXPECT_EQ(seriesValue(text, bucket + ",le=\"0.05\"}"), 2);
  EXPECT_EQ(seriesValue(text, bucket + ",le=\"5\"}"), 2);
  EXPECT_EQ(seriesValue(text, bucket + ",le=\"+Inf\"}"), 3);
  EXPECT_EQ(seriesValue(text, "orbit_hop_cloud_request_duration_seconds_count{" + read + "}"), 3);
  // 0.003 + 0.03 + 7 seconds, compared with a tolerance because the sum is in floating point.
  EXPECT_NEAR(seriesValue(text, "orbit_hop_cloud_request_duration_seconds_sum{" + read + "}"), 7.033, 1e-6);
  // Two connections opened and one closed: a gauge goes down again, unlike the counters.
  EXPECT_EQ(seriesValue(text, "orbit_hop_cloud_open_connections"), 1);
  EXPECT_EQ(seriesValue(text, "orbit_hop_cloud_store_errors_total"), 1);
  EXPECT_EQ(seriesValue(text, "orbit_hop_cloud_logins_refused_total"), 2);
  for (const char* family : {"orbit_hop_cloud_requests_total counter", "orbit_hop_cloud_request_duration_seconds histogram",
                             "orbit_hop_cloud_open_connections gauge", "orbit_hop_cloud_store_errors_total counter",
                             "orbit_hop_cloud_logins_refused_total counter"})
    EXPECT_NE(text.find(std::string("# TYPE ") + family + "\n"), std::string::npos) << family;
}

// A datagram socket standing in for systemd's notification socket (NOTIFY_SOCKET).
class NotifySocket {
 public:
  // The address starts zeroed and the copy stops one byte short of the array, so the path always
  // ends in a null byte. A constructor cannot use ASSERT, so failure to open or bind is kept in
  // m_bound for the test to check.
  explicit NotifySocket(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~NotifySocket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // The object owns its descriptor; a copy would close it a second time.
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;
  bool bound() const { return m_bound; }
  // The next message, or empty when none comes within the guard.
  std::string next(std::chrono::milliseconds guard) const {
    pollfd p{m_fd, POLLIN, 0};
    // A timeout (0) and an error (-1) both give the empty string, so a caller comparing with an
    // expected message fails instead of blocking.
    if (::poll(&p, 1, static_cast<int>(guard.count())) != 1) return "";
    char text[512];
    // On a datagram socket one recv takes exactly one message, so successive calls return
    // successive notifications, never two joined. Anything beyond 512 bytes of a message would be
    // cut off.
    const ssize_t n = ::recv(m_fd, text, sizeof text, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
  }

 private:
  int m_fd;
  bool m_bound = false;
};

class ReadinessTest : public CloudFixture {
 protected:
  void SetUp() override {
    // Bound before the base SetUp starts the service, since a notification sent to a path with no
    // socket would be lost. From then on messages wait in the socket until the test reads them.
    m_notify = std::make_unique<NotifySocket>(m_temp.file("notify.sock"));
    CloudFixture::SetUp();
  }
  // Has to name the same path that SetUp binds.
  Environment serviceEnv() const override { return {{"NOTIFY_SOCKET", m_temp.file("notify.sock")}}; }
  std::unique_ptr<NotifySocket> m_notify;
};

TEST_F(ReadinessTest, TellsSystemdItIsReadyOnceListeningAndStoppingOnTerm) {
  ASSERT_TRUE(m_notify->bound());
  // The fixture has seen the "listening on" line, printed just before the notification.
  EXPECT_EQ(m_notify->next(std::chrono::seconds(30)), "READY=1");
  EXPECT_EQ(client().send("GET", m_service->rootUrl() + "/healthz", "", {}, {}).status, 200);
  // The process has ended by the time the next message is read, but a datagram already sent stays
  // queued in the receiving socket.
  ASSERT_EQ(m_service->stop(SIGTERM), 0);
  EXPECT_EQ(m_notify->next(std::chrono::seconds(30)), "STOPPING=1");
}

class MetricsEndpointTest : public CloudFixture {
 protected:
  // Counted just after each reply is sent; a later scrape sees it, so wait (bounded) for the count.
  double scrapeUntil(CloudClient& c, const std::string& series, double atLeast) {
    // Kept outside the lambda so that the last scraped value is returned even when the wait runs
    // out. Callers compare it with the exact count, so both a count that never arrives and one
    // that overshoots fail with the number shown.
    double value = -1;
    testsupport::waitUntil(
        [&] {
          const Reply r = c.send("GET", m_service->metricsUrl(), "", {}, {});
          value = r.status == 200 ? seriesValue(r.body, series) : -1;
          return value >= atLeast;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(20));
    return value;
  }
};

TEST_F(MetricsEndpointTest, CountsTheRequestsOfThisTestWithoutASignature) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-metrics");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(c.get("/user/" + id).status, 200);
  // The forged signature is refused before any record is read, yet the request must still be
  // counted under its route.
  EXPECT_EQ(c.send("GET", c.baseUrl() + "/user/" + id, "", AppHeaders{m_dev.appId, "forged"}, {}).status, 401);
  EXPECT_EQ(c.post("/user/login", R"({"username":"device-metrics","password":"wrong"})").status, 401);

  const std::string read = "method=\"GET\",route=\"/mcm/api/{class}/{id}\"";
  // Exactly one: the forged signature was also answered with 401 but is not a refused login.
  EXPECT_EQ(scrapeUntil(c, "orbit_hop_cloud_logins_refused_total", 1), 1);
  EXPECT_EQ(scrapeUntil(c, "orbit_hop_cloud_requests_total{" + read + ",status=\"200\"}", 3), 3);
  EXPECT_EQ(scrapeUntil(c, "orbit_hop_cloud_requests_total{" + read + ",status=\"401\"}", 1), 1);
  // This is the registration; the login has a route of its own and is not counted here.
  EXPECT_EQ(scrapeUntil(c, "orbit_hop_cloud_requests_total{method=\"POST\",route=\"/mcm/api/{class}\",status=\"200\"}", 1),
            1);
  // Three reads answered 200 and one answered 401 make four, as the histogram does not separate
  // statuses.
  EXPECT_EQ(scrapeUntil(c, "orbit_hop_cloud_request_duration_seconds_count{" + read + "}", 4), 4);
  // This client's connection is open while it scrapes.
  EXPECT_GE(scrapeUntil(c, "orbit_hop_cloud_open_connections", 1), 1);
  // An absent series reads as -1, so waiting for at least 0 also requires the counter to be
  // published before any error has happened.
  EXPECT_EQ(scrapeUntil(c, "orbit_hop_cloud_store_errors_total", 0), 0);
  // The scrapes count themselves too.
  EXPECT_GE(scrapeUntil(c, "orbit_hop_cloud_requests_total{method=\"GET\",route=\"/metrics\",status=\"200\"}", 1), 1);
}

TEST_F(MetricsEndpointTest, SaysTheVersionAndWhatTheProcessUses) {
  CloudClient c = client();
  const Reply r = c.send("GET", m_service->metricsUrl(), "", {}, {});
  ASSERT_EQ(r.status, 200);
  // The version is taken from the program's own output, so the test needs no change when the
  // version does.
  std::string version = CloudProcess::run({"--version"}, {}).out;
  version = version.substr(std::string("orbit-hop-cloud ").size());
  version.pop_back();  // the newline
  EXPECT_EQ(seriesValue(r.body, "orbit_hop_cloud_build_info{version=\"" + version + "\"}"), 1) << r.body;
  for (const char* type : {"# TYPE orbit_hop_cloud_build_info gauge", "# TYPE process_cpu_seconds_total counter",
                           "# TYPE process_open_fds gauge"})
    EXPECT_NE(r.body.find(type), std::string::npos) << type;

  // Started before this scrape and after the test began minus the time it may have taken to start.
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Must be seconds since the epoch: a time counted from boot, or in milliseconds, would fall
  // outside the ten-minute window checked below.
  const double started = seriesValue(r.body, "process_start_time_seconds");
  EXPECT_LE(started, now);
  EXPECT_GT(started, now - 600);
  EXPECT_GE(seriesValue(r.body, "process_cpu_seconds_total"), 0);
  // The process holds at least its three standard streams, its listening socket and this connection.
  const double fds = seriesValue(r.body, "process_open_fds");
  EXPECT_GE(fds, 5);
  EXPECT_GE(seriesValue(r.body, "process_max_fds"), fds);
  const double resident = seriesValue(r.body, "process_resident_memory_bytes");
  // More than 1 MiB, which also checks the unit: the same memory given in pages or kilobytes would
  // be a far smaller number.
  EXPECT_GT(resident, 1024 * 1024);
  EXPECT_GE(seriesValue(r.body, "process_virtual_memory_bytes"), resident);
}

class MetricsOffTest : public CloudFixture {
 protected:
  // A setting's variable is the prefix ORBIT_HOP_CLOUD_ followed by the key as written in the
  // file, here "metrics".
  Environment serviceEnv() const override { return {{"ORBIT_HOP_CLOUD_metrics", "false"}}; }
};

TEST_F(MetricsOffTest, TheEndpointIsSwitchedOffByConfiguration) {
  CloudClient c = client();
  const Reply r = c.send("GET", m_service->rootUrl() + "/metrics", "", {}, {});
  EXPECT_EQ(r.status, 404);
  // The 404 body must not carry metrics text either.
  EXPECT_EQ(r.body.find("orbit_hop_cloud_"), std::string::npos);
  EXPECT_EQ(c.send("GET", m_service->rootUrl() + "/healthz", "", {}, {}).status, 200);
}

TEST_F(MetricsOffTest, UnknownKeysAreWarnedAboutByNameAndKnownOnesAreNot) {
  // The running instance goes first; the changed file is then read by the one started below.
  m_service.reset();
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the service starts. In TOML a key belongs to the last table opened, so the two misspelt keys
  // stand before [tls], and "ciphers" after it is reported as 'tls.ciphers'.
  std::ofstream(m_dev.cloudToml, std::ios::app) << "databse = \"typo.sqlite\"\nmax_body_byte = 10\n[tls]\nciphers = \"x\"\n";
  startService();
  // Stopped before its log is read, so that everything it printed is there.
  ASSERT_EQ(m_service->stop(SIGTERM), 0);
  const std::string log = serviceLog();
  for (const char* key : {"'databse'", "'max_body_byte'", "'tls.ciphers'"})
    EXPECT_NE(log.find(key), std::string::npos) << key << "\n" << log;
  // The quotes are part of the search: a log line that merely contains the word port does not
  // count as a warning about the key.
  for (const char* key : {"'database'", "'port'", "'AppKey'"}) EXPECT_EQ(log.find(key), std::string::npos) << key;
}

TEST(SampleConfigurationTest, HoldsEveryKeyWithACommentAndNothingElse) {
  const std::string path = std::string(ORBIT_SOURCE_DIR) + "/data/packaging/cloud.toml";
  // Service settings in the environment, such as ORBIT_HOP_CLOUD_metrics, do not begin with this
  // prefix, so they cannot stand in for a key the file lacks.
  const platform::Config sample = platform::Config::load(path, "ORBIT_HOP_CLOUD_TEST_NONE_");
  // This rules out keys the service does not know; the loop below checks the other direction, that
  // each known key is present.
  EXPECT_TRUE(sample.unknownKeys(service::ServiceConfig::knownKeys()).empty());
  const std::string text = readFile(path);
  for (const auto& key : service::ServiceConfig::knownKeys()) {
    EXPECT_TRUE(sample.has(key)) << key;
    // Each key line follows a comment that explains it (keys of one comment stand together below it).
    auto at = text.find("\n" + key + " = ");
    ASSERT_NE(at, std::string::npos) << key;
    std::string previous;
    // Walks upwards from the newline before the key, one line at a time, past other key lines.
    // With "# c", "a = 1", "b = 2", the search for b first reads "a = 1", goes on, and stops at "#
    // c". A blank line also stops it, and then the check below fails, so a comment must stand
    // directly above its group of keys.
    do {
      const auto lineStart = text.rfind('\n', at - 1);
      previous = text.substr(lineStart + 1, at - lineStart - 1);
      at = lineStart;
    } while (previous.find(" = ") != std::string::npos && previous[0] != '#' && at > 0);
    EXPECT_EQ(previous.rfind("#", 0), 0u) << key << " has no comment above it";
  }
}

}  // namespace
}  // namespace servicetest
