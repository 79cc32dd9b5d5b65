/*
 * Runs an HttpProxy component against a recording HTTPS server on loopback and checks the
 * callbacks, log lines and requests that result. The fixture points the cloud settings at the
 * server, collects log lines and owns the engine whose ticks bring replies to the callbacks. A
 * typical test sets a responder, posts, ticks until no routine is running and then compares. Two
 * tests walk tables of outcomes, from plain success to a connection that is refused.
 */
#include "tasks/HttpProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "CloudTestSupport.h"
#include "cloud/ApiCloudMcm.h"
#include "online/CreateUserRsp.h"
#include "platform/Engine.h"
#include "platform/core/Log.h"

namespace {

// The defaulted comparison lets one EXPECT_EQ check level and text together.
struct LogLine {
  platform::LogLevel level;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

class HttpProxyTest : public ::testing::Test {
 protected:
  // The settings name this certificate's file, which is what lets the client accept the
  // self-signed server.
  HttpProxyTest() : server(cert), proxy(engine.scene().create("HttpProxy").addComponent<HttpProxy>()) {
    UseCloudSettings(server.baseUrl(), cert.certFile());
    m_listener = platform::Log::addListener(
        [this](platform::LogLevel level, std::string_view text) { logs.push_back({level, std::string(text)}); });
  }
  // The listener writes to `logs`, which is destroyed before the engine and the server. It has to
  // be gone by then, or a line logged during their teardown would reach a dead vector.
  ~HttpProxyTest() override { platform::Log::removeListener(m_listener); }

  // Ticks until `done` holds or no routine is left waiting.
  void tickUntil(const std::function<bool()>& done) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Only `done` or the 60-second guard ends this loop. A condition that is still false after the
    // last routine has finished keeps ticking until the guard.
    while (!done() && std::chrono::steady_clock::now() < guard) {
      engine.tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal assertion leaves only this helper; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(done()) << "never completed";
  }
  bool idle() { return engine.routines().running() == 0; }

  std::vector<LogLine> linesContaining(std::string_view part) const {
    std::vector<LogLine> out;
    for (const LogLine& l : logs)
      if (l.text.find(part) != std::string::npos) out.push_back(l);
    return out;
  }

  // Declaration order matters: the server is built from the certificate, and `proxy` refers to a
  // component that lives in the engine's scene.
  const TestCertificate cert;
  RecordingServer server;
  platform::Engine engine;
  HttpProxy& proxy;
  std::vector<LogLine> logs;

 private:
  int m_listener = 0;
};

}  // namespace

// No tick comes first, so both facts must already hold when addComponent returns in the fixture.
TEST_F(HttpProxyTest, WakingMakesItTheSurvivingInstance) {
  EXPECT_EQ(HttpProxy::Instance(), &proxy);
  EXPECT_TRUE(proxy.gameObject().survivesSceneChange());
}

TEST_F(HttpProxyTest, EveryKindOfReplyReachesTheCallbackOnce) {
  // The settings name only the fixture's certificate, so a server that presents this second one
  // fails verification and the request ends with no reply.
  const TestCertificate stranger;
  RecordingServer untrusted(stranger);
  const RefusingPort refused;
  const std::string refusedBase = "https://127.0.0.1:" + std::to_string(refused.port());

  struct Case {
    std::string name;
    std::string base;     // where UrlMcm points
    long totalMs;
    int status;
    std::string errorCode;  // empty: no X-Error-Code header
    std::string body;
    std::string handed;     // what the callback must get ("<notice>": the failure notice)
    bool wwwIsError;
    std::string warning;    // the warning line, or empty for none
  };
  const std::string record = R"({"id":"u1","email":"\u5F20","score":"12"})";
  const std::string errorBody = R"({"error":{"name":"Error","status":401,"message":"no","statusCode":401}})";
  // The X-Error-Code header decides on the notice, not the status: "0" passes the body on, while
  // "7" with status 200 replaces it and puts the original body under "Text" in the warning. A 401
  // without the header keeps its body but logs the www line, as do the cases where no reply comes,
  // which hand over an empty text.
  const Case cases[] = {
      {"success", server.baseUrl(), 10000, 200, "", record, record, false, ""},
      {"X-Error-Code 0 is success", server.baseUrl(), 10000, 200, "0", record, record, false, ""},
      {"X-Error-Code 7", server.baseUrl(), 10000, 200, "7", R"({"msg":"bad"})", "<notice>", false,
       R"({"XError":7,"Text":{"msg":"bad"}})"},
      {"401 with an error object", server.baseUrl(), 10000, 401, "", errorBody, errorBody, true, ""},
      {"refused connection", refusedBase, 10000, 0, "", "", "", true, ""},
      {"never answers", server.baseUrl() + "/silent", 300, 0, "", "", "", true, ""},
      {"certificate refused", untrusted.baseUrl(), 10000, 0, "", "", "", true, ""},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts of log lines below are for one case, so lines from earlier cases must not remain.
    logs.clear();
    UseCloudSettings(c.base, cert.certFile(), c.totalMs);
    server.setResponder([this, &c](const httplib::Request& req, httplib::Response& res) {
      // A prefix test: the base URL of the silent case puts /silent in front of the API path. That
      // handler stays blocked until the server stops, so the 300 ms limit on the client has to end
      // the request.
      if (req.path.rfind("/silent", 0) == 0) {
        server.holdUntilStopped();
        return;
      }
      res.status = c.status;
      if (!c.errorCode.empty()) res.set_header("X-Error-Code", c.errorCode);
      res.set_content(c.body, "application/json");
    });

    std::vector<std::string> handed;
    proxy.Post(ApiCloudMcm::FindInstanceByID("user", "u1"), [&](const std::string& text) { handed.push_back(text); });
    EXPECT_EQ(engine.routines().running(), 1u);  // waiting, not yet answered
    tickUntil([&] { return idle(); });

    // Catches a missing callback as well as a repeated one, and guards the access to handed[0].
    ASSERT_EQ(handed.size(), 1u);
    if (c.handed == "<notice>") {
      EXPECT_EQ(handed[0], HttpProxy::FailureNotice(c.errorCode, c.status));
      // Every reader of records sees it as a failed reply.
      const auto rsp = ReadCreateUserRsp(handed[0]);
      ASSERT_TRUE(rsp && rsp->error);
      EXPECT_EQ(rsp->error->name, std::string(HttpProxy::FailureNoticeName));
      EXPECT_EQ(rsp->error->message, "X-Error-Code " + c.errorCode);
      EXPECT_FALSE(rsp->id || rsp->userId || rsp->score || rsp->diamond || rsp->email);
      // For the list reader the notice is readable but holds no records: an empty list, not an
      // absent one.
      const auto list = ReadCreateUserRspList(handed[0]);
      ASSERT_TRUE(list.has_value());
      EXPECT_TRUE(list->empty());
    } else {
      EXPECT_EQ(handed[0], c.handed);
    }

    const auto www = linesContaining("www is error!");
    if (c.wwwIsError) {
      ASSERT_EQ(www.size(), 1u);
      EXPECT_EQ(www[0], (LogLine{platform::LogLevel::Info, "www is error!"}));
    } else {
      EXPECT_TRUE(www.empty());
    }
    const auto warnings = linesContaining("XError");
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], (LogLine{platform::LogLevel::Warning, c.warning}));
    }
  }
}

TEST_F(HttpProxyTest, PostForReplyHandsOnTheStatusWithTheTextOnce) {
  const RefusingPort refused;
  const std::string refusedBase = "https://127.0.0.1:" + std::to_string(refused.port());
  struct Case {
    std::string name;
    std::string base;
    int status;              // what the server answers with
    std::string errorCode;   // empty: no X-Error-Code header
    std::string body;
    long handedStatus;       // the status the job gets (0: no reply came)
    std::string handedText;  // "<notice>": the failure notice
  };
  const std::string record = R"({"id":"u1","score":"12"})";
  // Status and text are independent: with X-Error-Code 7 the job still gets status 200, though the
  // text becomes the notice. Status 0 stands for a connection that brought no reply.
  const Case cases[] = {
      {"success", server.baseUrl(), 200, "", record, 200, record},
      {"X-Error-Code 7", server.baseUrl(), 200, "7", record, 200, "<notice>"},
      {"401 with a body", server.baseUrl(), 401, "", R"({"error":{}})", 401, R"({"error":{}})"},
      {"refused connection", refusedBase, 0, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseCloudSettings(c.base, cert.certFile());
    server.setResponder([&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (!c.errorCode.empty()) res.set_header("X-Error-Code", c.errorCode);
      res.set_content(c.body, "application/json");
    });
    std::vector<HttpReply> handed;
    proxy.PostForReply(ApiCloudMcm::FindInstanceByID("user", "u1"),
                       [&](const HttpReply& reply) { handed.push_back(reply); });
    // One routine waits for the request and hands the reply on; nothing waits on it a second time.
    EXPECT_EQ(engine.routines().running(), 1u);
    tickUntil([&] { return idle(); });
    // The extra ticks after the routine has ended give a second hand-over the chance to show up in
    // the count.
    for (int i = 0; i < 5; ++i) engine.tick();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].status, c.handedStatus);
    EXPECT_EQ(handed[0].text, c.handedText == "<notice>" ? HttpProxy::FailureNotice(c.errorCode, c.status) : c.handedText);
    EXPECT_EQ(platform::HttpRequest::inFlight(), 0u);
  }
}

TEST_F(HttpProxyTest, WithoutACallbackTheReplyIsDroppedAndTheRequestReleased) {
  // Both the plain and the error reply are tried, as the error path is the one that would
  // otherwise log a warning.
  for (const std::string code : {"", "7"}) {
    logs.clear();
    server.setResponder([code](const httplib::Request&, httplib::Response& res) {
      if (!code.empty()) res.set_header("X-Error-Code", code);
      res.set_content("{}", "application/json");
    });
    // The server keeps its records across both rounds, so the check is on the increase: 0 to 1,
    // then 1 to 2.
    const std::size_t before = server.requests().size();
    proxy.Post(ApiCloudMcm::FindInstanceByID("user", "u1"), nullptr);
    tickUntil([&] { return idle(); });
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_TRUE(linesContaining("XError").empty()) << "no warning without a callback";
    EXPECT_EQ(platform::HttpRequest::inFlight(), 0u);
  }
}

TEST_F(HttpProxyTest, LoginSendsTheLoginRequestAndHandsBackTheReply) {
  server.setResponder([](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"id":"session","userId":"u9"})", "application/json");
  });
  std::string handed;
  proxy.Login("dev-1", "secret", [&](const std::string& text) { handed = text; });
  tickUntil([&] { return idle(); });
  EXPECT_EQ(handed, R"({"id":"session","userId":"u9"})");
  const auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].requestLine(), "POST /mcm/api/user/login HTTP/1.1");
  // The body is compared as raw text, so the order of the keys and the absence of spaces count
  // too.
  EXPECT_EQ(recorded[0].rawBody(), R"({"username":"dev-1","password":"secret"})");
}

TEST_F(HttpProxyTest, RequestPostWaitsToBeStartedOnTheInstance) {
  bool called = false;
  platform::Routine routine =
      proxy.RequestPost(ApiCloudMcm::FindInstanceByID("user", "u1"), [&](const std::string&) { called = true; });
  // The request is on its way, but nothing hands its reply on until the routine runs.
  tickUntil([&] { return !server.requests().empty(); });
  // The server has the request by now, so these ticks would expose a routine that runs without
  // having been started.
  for (int i = 0; i < 50; ++i) engine.tick();
  EXPECT_FALSE(called);
  // The routine is moved because the instance takes it over from here.
  HttpProxy::Instance()->startRoutine(std::move(routine));
  tickUntil([&] { return called; });
  // No tick lies between the callback and this check, so the routine must end in the same tick
  // that called it.
  EXPECT_TRUE(idle());
}
