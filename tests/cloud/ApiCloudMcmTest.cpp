/*
 * Checks the HTTP requests that the cloud operations put on the wire, down to the request line,
 * header order and body. A test starts a local server with its own certificate, points the
 * settings at it, sends an operation, pumps until the request is done and then compares what the
 * server recorded. The server has to exist first, because the settings need its address. Record
 * ids are covered twice: as plain tokens, without a server, and as encoded path segments.
 */
#include "cloud/ApiCloudMcm.h"

#include <gtest/gtest.h>

#include <functional>

#include "CloudTestSupport.h"
#include "cloud/RecordId.h"
#include "online/Score.h"

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The headers the client chose, in order, and the signed key checked and blanked out.
Headers ourHeaders(const RecordedRequest& r) {
  Headers ours;
  for (auto h : r.headers()) {
    if (h.first == "Host" || h.first == "Accept" || h.first == "Content-Length") continue;
    // The value is a digest, a dot and a time count, and the count changes from call to call. The
    // digest is therefore recomputed from that same count, and the value is replaced by fixed text
    // that the tables can compare. h is a copy, so the recorded request keeps its real key. With
    // no dot, both parts are the whole value and the check fails.
    if (h.first == "X-APICloud-AppKey") {
      const auto dot = h.second.find('.');
      const std::string t = h.second.substr(dot + 1);
      EXPECT_EQ(h.second.substr(0, dot), OpenSslSha1Hex(std::string(kTestAppId) + "UZ" + kTestAppKey + "UZ" + t));
      EXPECT_EQ(t.size(), 13u);
      h.second = "<signed>";
    }
    ours.push_back(h);
  }
  return ours;
}

const std::pair<std::string, std::string> kType{"Content-Type", "application/json"};
const std::pair<std::string, std::string> kId{"X-APICloud-AppId", kTestAppId};
// Matches the text that ourHeaders puts in place of a checked key.
const std::pair<std::string, std::string> kKey{"X-APICloud-AppKey", "<signed>"};

}  // namespace

TEST(ApiCloudMcm, EachOperationSendsItsExactRequest) {
  const TestCertificate cert;
  RecordingServer server(cert);
  UseCloudSettings(server.baseUrl(), cert.certFile());

  Score score;
  score.score = "137";
  // The update expects just score and _method in the body, in that order, so ToJson has to leave
  // out whatever isn't set here.
  score._method = "PUT";

  struct Case {
    std::string name;
    // A function rather than a finished request, so nothing is sent until the loop has counted the
    // requests before it.
    std::function<ApiCloudMcm::Request()> send;
    std::string requestLine;
    Headers headers;
    std::string body;
  };
  const Case cases[] = {
      {"CreateNewInstance", [] { return ApiCloudMcm::CreateNewInstance("user", "{\"username\":\"d\"}"); },
       "POST /mcm/api/user HTTP/1.1", {kType, kId, kKey}, "{\"username\":\"d\"}"},
      {"UpdateAttributeOfAinstanceByID",
       [&] { return ApiCloudMcm::UpdateAttributeOfAinstanceByID("user", ToJson(score), "5f1e2d"); },
       "POST /mcm/api/user/5f1e2d HTTP/1.1", {{"X-HTTP-Method-Override", "PUT"}, kType, kId, kKey},
       "{\"score\":\"137\",\"_method\":\"PUT\"}"},
      {"UpdateAttributeOfAinstanceByID, no id",
       [] { return ApiCloudMcm::UpdateAttributeOfAinstanceByID("user", "{\"diamond\":\"0\",\"_method\":\"PUT\"}", ""); },
       "POST /mcm/api/user/ HTTP/1.1", {{"X-HTTP-Method-Override", "PUT"}, kType, kId, kKey},
       "{\"diamond\":\"0\",\"_method\":\"PUT\"}"},
      {"CheckWhetherInstanceExist", [] { return ApiCloudMcm::CheckWhetherInstanceExist("user", "5f1e2d"); },
       "GET /mcm/api/user/5f1e2d/exists HTTP/1.1", {kType, kId, kKey}, ""},
      {"FindInstanceByID", [] { return ApiCloudMcm::FindInstanceByID("user", "5f1e2d"); },
       "GET /mcm/api/user/5f1e2d HTTP/1.1", {kType, kId, kKey}, ""},
      {"FindInstanceByID, no id", [] { return ApiCloudMcm::FindInstanceByID("user", ""); },
       "GET /mcm/api/user/ HTTP/1.1", {kType, kId, kKey}, ""},
      {"DeleteInstanceByID", [] { return ApiCloudMcm::DeleteInstanceByID("user", "5f1e2d"); },
       "POST /mcm/api/user/5f1e2d HTTP/1.1", {kType, kId, kKey}, "{\"_method\":\"DELETE\"}"},
      {"OrderKeyFromClass", [] { return ApiCloudMcm::OrderKeyFromClass("user", "score", 12, "DESC"); },
       "GET /mcm/api/user?filter=%7B%22order%22:%22score%20DESC%22,%22limit%22:12%7D HTTP/1.1",
       {kType, kId, kKey}, ""},
      {"LoginUser", [] { return ApiCloudMcm::LoginUser("dev-\xE5\xBC\xA0", "123456"); },
       "POST /mcm/api/user/login HTTP/1.1", {{"X-HTTP-Method-Override", "POST"}, kType, kId, kKey},
       "{\"username\":\"dev-\\u5F20\",\"password\":\"123456\"}"},
      {"LogoutUser", [] { return ApiCloudMcm::LogoutUser("tok-1"); }, "GET /mcm/api/user/logout HTTP/1.1",
       {kType, {"authorization", "tok-1"}, kId, kKey}, ""},
      {"LogoutUser, no id", [] { return ApiCloudMcm::LogoutUser(""); }, "GET /mcm/api/user/logout HTTP/1.1",
       {kType, {"authorization", ""}, kId, kKey}, ""},
  };

  for (const Case& c : cases) {
    const std::size_t before = server.requests().size();
    const auto request = c.send();
    PumpUntilDone(*request);
    EXPECT_FALSE(request->error().has_value()) << c.name << ": " << request->error().value_or("");
    const auto recorded = server.requests();
    // Exactly one request may arrive per operation, so a repeated send fails here; it also
    // guarantees that back() has an element.
    ASSERT_EQ(recorded.size(), before + 1) << c.name;
    const RecordedRequest& r = recorded.back();
    EXPECT_EQ(r.requestLine(), c.requestLine) << c.name;
    EXPECT_EQ(ourHeaders(r), c.headers) << c.name << "\n" << r.raw;
    EXPECT_EQ(r.rawBody(), c.body) << c.name;
  }
}

TEST(ApiCloudMcm, TheLeaderboardFilterArrivesAsExactlyTheQueryObject) {
  const TestCertificate cert;
  RecordingServer server(cert);
  UseCloudSettings(server.baseUrl(), cert.certFile());
  EXPECT_EQ(ApiCloudMcm::OrderFilter("score", 12, "DESC"), "{\"order\":\"score DESC\",\"limit\":12}");

  const auto request = ApiCloudMcm::OrderKeyFromClass("user", "score", 12, "DESC");
  PumpUntilDone(*request);
  const auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].path, "/mcm/api/user");
  // Checked before find() is dereferenced, and it rules out a filter that was sent twice.
  ASSERT_EQ(recorded[0].params.count("filter"), 1u);
  EXPECT_EQ(recorded[0].params.find("filter")->second, "{\"order\":\"score DESC\",\"limit\":12}");
}

TEST(RecordId, OnlyShortTokensOfLettersDigitsDashAndUnderscoreArePlain) {
  // Pins the length limit from both sides: MaxLength characters are accepted, and one more is
  // refused below.
  const std::string longest(RecordId::MaxLength, 'a');
  for (const std::string& id : {std::string("u9"), std::string("5f1e2d"), std::string("rec-1_A"), longest})
    EXPECT_TRUE(RecordId::IsPlainToken(id)) << id;
  // The last entry needs its explicit length of 3; without it the string would stop at the zero
  // byte and become the plain token "a".
  for (const std::string& id : {std::string(""), longest + "a", std::string("../../push/x"), std::string("rec-1/../x"),
                                std::string("a#b"), std::string("a?b"), std::string("a b"), std::string("a.b"),
                                std::string("%2F"), std::string("\xE5\xBC\xA0"), std::string("a\r\nb"),
                                std::string("a\0b", 3)})
    EXPECT_FALSE(RecordId::IsPlainToken(id)) << id;
}

TEST(ApiCloudMcm, AnIdGoesIntoTheAddressAsOneEncodedSegmentWhateverItHolds) {
  const TestCertificate cert;
  RecordingServer server(cert);
  UseCloudSettings(server.baseUrl(), cert.certFile());
  struct Case {
    std::string id;
    std::string target;  // as sent, after /mcm/api/user/
  };
  // Dots are encoded as well, although percent-encoding normally leaves them alone, so ".." can't
  // act as a step up in the path. A percent sign becomes %25: "a b%20c" goes out as a%20b%2520c,
  // and decoding that once gives the id back instead of turning its own %20 into a space.
  const Case cases[] = {
      {"5f1e2d", "5f1e2d"},
      {"rec-1_A", "rec-1_A"},
      {"../../push/x", "%2E%2E%2F%2E%2E%2Fpush%2Fx"},
      {"rec-1/../../other", "rec-1%2F%2E%2E%2F%2E%2E%2Fother"},
      {"..", "%2E%2E"},
      {"u9#frag", "u9%23frag"},
      {"u9?filter=x", "u9%3Ffilter%3Dx"},
      {"a b%20c", "a%20b%2520c"},
      {"\xE5\xBC\xA0", "%E5%BC%A0"},
  };
  using Send = std::function<ApiCloudMcm::Request(const std::string&)>;
  // The first part is what follows the id in the address, so one table of ids serves four
  // operations.
  const std::pair<std::string, Send> operations[] = {
      {"", [](const std::string& id) { return ApiCloudMcm::FindInstanceByID("user", id); }},
      {"", [](const std::string& id) { return ApiCloudMcm::UpdateAttributeOfAinstanceByID("user", "{}", id); }},
      {"", [](const std::string& id) { return ApiCloudMcm::DeleteInstanceByID("user", id); }},
      {"/exists", [](const std::string& id) { return ApiCloudMcm::CheckWhetherInstanceExist("user", id); }},
  };
  for (const Case& c : cases) {
    for (const auto& [suffix, send] : operations) {
      SCOPED_TRACE(c.id + suffix);
      const std::size_t before = server.requests().size();
      const auto request = send(c.id);
      PumpUntilDone(*request);
      const auto recorded = server.requests();
      ASSERT_EQ(recorded.size(), before + 1);
      EXPECT_EQ(recorded.back().target, "/mcm/api/user/" + c.target + suffix);
      // Decoded again by the server, the id is exactly one segment of the path.
      EXPECT_EQ(recorded.back().path, "/mcm/api/user/" + c.id + suffix);
    }
  }
}
