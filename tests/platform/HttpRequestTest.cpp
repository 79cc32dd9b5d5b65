/*
 * Runs HTTP requests against local TLS servers and compares what the client reports with what the
 * server recorded. Sending only starts a transfer: it advances while something pumps it, either
 * directly or through an engine's tick, and the tests read its results once it is done. A finished
 * request is a success, an error status that keeps its body, or a transport failure that has an
 * error text and no body. Limits and the CA file travel in a settings object handed to each send,
 * and one test covers how those settings are read from the configuration.
 */
#include "platform/Http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "CloudTestSupport.h"
#include "platform/Engine.h"
#include "platform/core/Config.h"

using platform::HttpHeaders;
using platform::HttpRequest;
using platform::HttpSettings;

namespace {

// Settings under which a server using this certificate is accepted, since its own file serves as
// the CA file. The ten-second total limit ends a stuck transfer with an error instead of leaving
// it open.
HttpSettings trusting(const TestCertificate& cert, long totalMs = 10000) {
  HttpSettings s;
  s.caFile = cert.certFile();
  s.connectTimeoutMs = 5000;
  s.totalTimeoutMs = totalMs;
  return s;
}

// Keeps order and duplicates, so the result can be counted as well as searched.
std::vector<std::string> namesOf(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.first);
  return names;
}

}  // namespace

// A percent sign passes through untouched, which keeps existing escapes from being encoded twice
// but means a literal percent sign must already be written as %25 by the caller. Other characters
// are encoded byte by byte: 张 is E5 BC A0 in UTF-8 and gives three escapes.
TEST(HttpAddress, EncodesOnlyWhatAnAddressCannotCarry) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"https://h/mcm/api/user/abc-1_2.3~", "https://h/mcm/api/user/abc-1_2.3~"},
      {"https://h/p?filter={\"order\":\"score DESC\",\"limit\":12}",
       "https://h/p?filter=%7B%22order%22:%22score%20DESC%22,%22limit%22:12%7D"},
      {"https://h/a%20b?x=1&y=2#f", "https://h/a%20b?x=1&y=2#f"},  // existing escapes stay as they are
      {"https://h/<>\\^`|", "https://h/%3C%3E%5C%5E%60%7C"},
      {"https://h/\t\x7f", "https://h/%09%7F"},
      {"https://h/张", "https://h/%E5%BC%A0"},
      {"https://h/:@!$'()*+,;=[]", "https://h/:@!$'()*+,;=[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(HttpRequest::encodeAddress(c.in), c.out);
}

// The body holds a backslash escape that must arrive as those same characters, not decoded. The
// header with an empty value is a case of its own: curl reads a name and colon with nothing after
// it as an order to leave that header out.
TEST(HttpRequest, SendsPostWithBodyAndHeadersInOrderAndReadsTheReply) {
  const TestCertificate cert;
  RecordingServer server(cert);
  server.setResponder([](const httplib::Request&, httplib::Response& res) {
    res.status = 201;
    res.set_header("X-First", "1");
    res.set_header("X-Error-Code", "0");
    res.set_content("{\"id\":\"r1\",\"name\":\"\xE5\xBC\xA0\"}", "application/json");
  });
  const HttpHeaders headers{{"Zeta", "z"}, {"Content-Type", "application/json"}, {"Alpha", "a b"}, {"Empty", ""}};
  const auto request =
      HttpRequest::send(server.baseUrl() + "/mcm/api/user", std::string("{\"a\":\"\\u5F20\"}"), headers, trusting(cert));
  EXPECT_STREQ(request->method(), "POST");
  PumpUntilDone(*request);

  EXPECT_FALSE(request->error().has_value()) << request->error().value_or("");
  EXPECT_FALSE(request->transportFailed());
  EXPECT_EQ(request->status(), 201);
  EXPECT_EQ(request->text(), "{\"id\":\"r1\",\"name\":\"\xE5\xBC\xA0\"}");
  // Header names are matched without regard to case. A header that was sent with the value 0 is
  // present, while one never sent gives no value.
  EXPECT_EQ(request->responseHeader("x-error-code"), "0");
  EXPECT_EQ(request->responseHeader("X-FIRST"), "1");
  EXPECT_FALSE(request->responseHeader("X-Missing").has_value());

  const auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].requestLine(), "POST /mcm/api/user HTTP/1.1");
  EXPECT_EQ(recorded[0].rawBody(), "{\"a\":\"\\u5F20\"}");
  // Ours in the order given; the transport adds only what HTTP needs.
  std::vector<std::pair<std::string, std::string>> ours;
  for (const auto& h : recorded[0].headers()) {
    // These three are added by the transport, so they are left out before the exact comparison.
    // Any other header it added would make the test fail.
    if (h.first == "Host" || h.first == "Accept" || h.first == "Content-Length") continue;
    ours.push_back(h);
  }
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Zeta", "z"}, {"Content-Type", "application/json"}, {"Alpha", "a b"}, {"Empty", ""}};
  EXPECT_EQ(ours, expected) << recorded[0].raw;
}

// Passing no body is what selects GET; the POST test differs in giving one. The filter is checked
// twice, encoded in the request line and decoded in the server's parameters, so the round trip
// must restore the quotes, braces and space.
TEST(HttpRequest, SendsGetWithoutBodyAndEncodesTheFilterSoTheServerDecodesItBack) {
  const TestCertificate cert;
  RecordingServer server(cert);
  const std::string filter = "{\"order\":\"score DESC\",\"limit\":12}";
  const auto request =
      HttpRequest::send(server.baseUrl() + "/mcm/api/user?filter=" + filter, std::nullopt, {{"X-One", "1"}}, trusting(cert));
  EXPECT_STREQ(request->method(), "GET");
  PumpUntilDone(*request);
  EXPECT_FALSE(request->error().has_value()) << request->error().value_or("");
  EXPECT_EQ(request->text(), "{}");

  const auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].requestLine(),
            "GET /mcm/api/user?filter=%7B%22order%22:%22score%20DESC%22,%22limit%22:12%7D HTTP/1.1");
  EXPECT_EQ(recorded[0].rawBody(), "");
  ASSERT_EQ(recorded[0].params.count("filter"), 1u);
  EXPECT_EQ(recorded[0].params.find("filter")->second, filter);
  const auto names = namesOf(recorded[0].headers());
  // A GET must not announce a body, not even one of length 0.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Content-Length"), 0);
}

// Pins the border between 399 and 400. An error status is still a complete exchange, so error() is
// set while transportFailed() stays false, and the service's explanation can be read from text().
TEST(HttpRequest, StatusFourHundredAndAboveIsAnErrorThatKeepsTheBody) {
  const TestCertificate cert;
  RecordingServer server(cert);
  struct Case {
    int status;
    bool error;
  };
  for (const Case c : {Case{200, false}, Case{399, false}, Case{400, true}, Case{401, true}, Case{503, true}}) {
    // The status is captured by value because the responder runs later, when the request arrives,
    // and is replaced in the next round.
    server.setResponder([c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content("{\"error\":{\"status\":" + std::to_string(c.status) + "}}", "application/json");
    });
    const auto request = HttpRequest::send(server.baseUrl() + "/x", std::nullopt, {}, trusting(cert));
    PumpUntilDone(*request);
    EXPECT_EQ(request->status(), c.status);
    EXPECT_EQ(request->error().has_value(), c.error) << c.status;
    EXPECT_FALSE(request->transportFailed());
    EXPECT_EQ(request->text(), "{\"error\":{\"status\":" + std::to_string(c.status) + "}}");
  }
}

// Each case breaks the exchange at a different stage: connecting, the TLS handshake, waiting for a
// reply, or reading the body. All must end in the same state, so callers need a single check for a
// lost connection.
TEST(HttpRequest, EveryTransportFailureCompletesWithAnErrorAndNoBody) {
  const TestCertificate trusted;
  const TestCertificate stranger;                 // not in the client's CA file
  // Its own file is used as the CA file below, so the chain verifies and only the host name check
  // can refuse it.
  const TestCertificate otherName("example.invalid");  // trusted, but names another host
  RecordingServer good(trusted);
  RecordingServer untrusted(stranger);
  RecordingServer misnamed(otherName);
  good.setResponder([&good](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/silent") {
      // Holds the reply back until the server stops, so only the client's 300 ms total limit can
      // end this request.
      good.holdUntilStopped();
      return;
    }
    // Promises 100 bytes, sends a few, then hangs up.
    res.set_content_provider(100, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
      // These 6 bytes of the promised 100 do reach the client, and text() must still be empty
      // afterwards: a partial body is never handed out.
      sink.write("{\"id\":", 6);
      return false;
    });
  });

  struct Case {
    std::string name;
    std::string url;
    std::string caFile;
    long totalMs;
  };
  const RefusingPort refused;
  const Case cases[] = {
      {"refused", "https://127.0.0.1:" + std::to_string(refused.port()) + "/x", trusted.certFile(), 10000},
      {"never answers", good.baseUrl() + "/silent", trusted.certFile(), 300},
      {"cut off mid-body", good.baseUrl() + "/cut", trusted.certFile(), 10000},
      {"untrusted certificate", untrusted.baseUrl() + "/x", trusted.certFile(), 10000},
      {"certificate for another host", misnamed.baseUrl() + "/x", otherName.certFile(), 10000},
      {"no CA file: system roots only", good.baseUrl() + "/x", "", 10000},
  };
  for (const Case& c : cases) {
    HttpSettings settings;
    settings.caFile = c.caFile;
    settings.connectTimeoutMs = 5000;
    settings.totalTimeoutMs = c.totalMs;
    const auto request = HttpRequest::send(c.url, std::string("{}"), {{"Content-Type", "application/json"}}, settings);
    PumpUntilDone(*request);
    ASSERT_TRUE(request->error().has_value()) << c.name;
    EXPECT_FALSE(request->error()->empty()) << c.name;
    EXPECT_TRUE(request->transportFailed()) << c.name << ": " << *request->error();
    EXPECT_EQ(request->text(), "") << c.name;
  }
  // The refusal comes during the handshake, before the request is sent, so neither its path nor
  // its body reaches a server that failed the check.
  EXPECT_TRUE(untrusted.requests().empty());
  EXPECT_TRUE(misnamed.requests().empty());
}

// The bound is 65536 bytes, and the replies cross it in different ways: a declared body of 131072,
// an undeclared one of 8 * 131072, and headers alone. The last reply, 32768 bytes, shows that the
// bound leaves smaller ones whole.
TEST(HttpRequest, AReplyPastTheBoundFailsLikeALostConnectionAndKeepsNothing) {
  constexpr std::size_t kBound = 64 * 1024;
  const TestCertificate cert;
  RecordingServer server(cert);
  server.setResponder([](const httplib::Request& req, httplib::Response& res) {
    const std::string big(2 * kBound, 'x');
    if (req.path == "/declared") {
      res.set_content(big, "text/plain");
    } else if (req.path == "/chunked") {
      // No length announced: only counting what arrives can stop it.
      res.set_chunked_content_provider("text/plain", [big](size_t, httplib::DataSink& sink) {
        for (int i = 0; i < 8; ++i) sink.write(big.data(), big.size());
        sink.done();
        return true;
      });
    } else if (req.path == "/headers") {
      // The values alone come to 2000 * 60 = 120000 bytes, so this passes the bound although the
      // body is just two characters. Headers therefore have to count towards it.
      for (int i = 0; i < 2000; ++i) res.set_header("X-Filler-" + std::to_string(i), std::string(60, 'h'));
      res.set_content("{}", "application/json");
    } else {
      res.set_content(std::string(kBound / 2, 'y'), "text/plain");
    }
  });

  HttpSettings settings = trusting(cert);
  settings.maxReplyBytes = kBound;
  struct Case {
    std::string path;
    bool fits;
  };
  for (const Case& c : {Case{"/declared", false}, Case{"/chunked", false}, Case{"/headers", false}, Case{"/half", true}}) {
    SCOPED_TRACE(c.path);
    const auto request = HttpRequest::send(server.baseUrl() + c.path, std::nullopt, {}, settings);
    PumpUntilDone(*request);
    if (c.fits) {
      EXPECT_FALSE(request->error().has_value());
      EXPECT_EQ(request->text().size(), kBound / 2);
      continue;
    }
    ASSERT_TRUE(request->error().has_value());
    EXPECT_TRUE(request->transportFailed());
    // The message names the configured bound, not the size of the reply, which is unknown for a
    // chunked one.
    EXPECT_NE(request->error()->find("larger than 65536 bytes"), std::string::npos) << *request->error();
    EXPECT_EQ(request->text(), "");
  }
}

// setCurrent replaces the current configuration as a whole, so a key set in one step is back at
// its default in the next. fromConfig reads whatever is current when called; settings objects made
// earlier keep their values.
TEST(HttpRequest, DefaultsAndSettingsComeFromTheConfiguration) {
  platform::Config::setCurrent(platform::Config::fromText("", "ORBIT_HOP_"));
  const HttpSettings defaults = HttpSettings::fromConfig();
  EXPECT_EQ(defaults.caFile, "");
  EXPECT_EQ(defaults.connectTimeoutMs, 10000);
  EXPECT_EQ(defaults.totalTimeoutMs, 30000);
  EXPECT_EQ(defaults.maxReplyBytes, 262144u);
  platform::Config::setCurrent(platform::Config::fromText("http_max_reply_bytes = 4096\n", "ORBIT_HOP_"));
  EXPECT_EQ(HttpSettings::fromConfig().maxReplyBytes, 4096u);
  UseCloudSettings("https://127.0.0.1:1", "/tmp/ca.pem", 1234);
  const HttpSettings set = HttpSettings::fromConfig();
  EXPECT_EQ(set.caFile, "/tmp/ca.pem");
  EXPECT_EQ(set.connectTimeoutMs, 5000);
  EXPECT_EQ(set.totalTimeoutMs, 1234);

  // A limit of 0 would mean none at all to curl; such values keep the defaults.
  platform::Config::setCurrent(
      platform::Config::fromText("http_connect_timeout_ms = 0\nhttp_total_timeout_ms = -5\n", "ORBIT_HOP_"));
  const HttpSettings unlimited = HttpSettings::fromConfig();
  EXPECT_EQ(unlimited.connectTimeoutMs, 10000);
  EXPECT_EQ(unlimited.totalTimeoutMs, 30000);
  // Zero is turned down here as well, so the configuration cannot switch the reply bound off.
  platform::Config::setCurrent(platform::Config::fromText("http_max_reply_bytes = 0\n", "ORBIT_HOP_"));
  EXPECT_EQ(HttpSettings::fromConfig().maxReplyBytes, 262144u);
}

// Destroying the request is how a transfer is cancelled. The server never answers on its own, so
// the transfer is surely unfinished when the inner block ends.
TEST(HttpRequest, ReleasingARequestInFlightStopsIt) {
  const TestCertificate cert;
  RecordingServer server(cert);
  server.setResponder([&server](const httplib::Request&, httplib::Response&) { server.holdUntilStopped(); });
  // The count covers the whole process, so the test compares it with this starting value and does
  // not assume zero.
  const std::size_t before = HttpRequest::inFlight();
  {
    const auto request = HttpRequest::send(server.baseUrl() + "/hold", std::nullopt, {}, trusting(cert));
    for (int i = 0; i < 5; ++i) HttpRequest::pumpAll();
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(HttpRequest::inFlight(), before + 1);
  }
  EXPECT_EQ(HttpRequest::inFlight(), before);
  HttpRequest::pumpAll();  // nothing left that points at the released request
}

// Nothing here calls pumpAll, so the transfer can finish only if the tick drives it. The second
// round catches a pump that was registered once and went away with the first engine.
TEST(HttpRequest, AnEngineTickPumpsTheTransfers) {
  const TestCertificate cert;
  RecordingServer server(cert);
  for (int round = 0; round < 2; ++round) {  // a fresh engine gets its own pump
    platform::Engine engine;
    const auto request = HttpRequest::send(server.baseUrl() + "/tick", std::nullopt, {}, trusting(cert));
    // With at least 1 ms per round this lasts 30 seconds or more, longer than the request's own
    // 10-second limit, so a stalled transfer shows up as an error and not as an endless loop.
    for (int i = 0; i < 30000 && !request->isDone(); ++i) {
      engine.tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->status(), 200);
  }
  EXPECT_EQ(server.requests().size(), 2u);
}
