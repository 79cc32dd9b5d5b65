// Cross-origin access to the API: which origins get which headers, and the preflight's answers.
#include <gtest/gtest.h>

#include "service/http/CorsPolicy.h"

namespace servicetest {
namespace {

// Names are compared exactly, letter case included. An absent header and one with an empty value
// both come back as "", so a check that a header is missing compares with "".
std::string headerOf(const service::HeaderList& headers, const std::string& name) {
  for (const auto& [n, v] : headers)
    if (n == name) return v;
  return "";
}

TEST(CorsPolicyTest, OnlyAListedOriginGetsTheHeadersOnReplies) {
  const service::CorsPolicy cors({"https://play.example.com", "http://localhost:8080"});
  struct Case {
    const char* origin;
    bool allowed;
  };
  // The refused rows each rule out a looser comparison: the evil.example.com row a match on the
  // parent domain, the evil.net row a match on the prefix, the PLAY row one that ignores letter
  // case.
  const Case cases[] = {
      {"https://play.example.com", true},
      {"http://localhost:8080", true},
      {"https://evil.example.com", false},
      {"http://play.example.com", false},        // another scheme is another origin
      {"https://play.example.com:8443", false},  // another port too
      {"https://play.example.com.evil.net", false},
      {"https://PLAY.example.com", false},
      {"null", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    const service::HeaderList h = cors.replyHeaders(c.origin);
    // A refused origin gets an empty list, so not even Vary is sent to it.
    if (!c.allowed) {
      EXPECT_TRUE(h.empty());
      continue;
    }
    EXPECT_EQ(headerOf(h, "Access-Control-Allow-Origin"), c.origin);
    EXPECT_EQ(headerOf(h, "Vary"), "Origin");
    EXPECT_EQ(headerOf(h, "Access-Control-Expose-Headers"), "X-Error-Code");
    EXPECT_EQ(headerOf(h, "Access-Control-Allow-Credentials"), "");
  }
}

TEST(CorsPolicyTest, PreflightOffersTheGamesMethodsAndHeadersToListedOriginsOnly) {
  const service::CorsPolicy cors({"https://play.example.com"});
  struct Case {
    const char* origin;
    const char* method;
    int status;
  };
  const Case cases[] = {
      {"https://play.example.com", "POST", 204},
      {"https://play.example.com", "GET", 204},
      {"https://play.example.com", "PUT", 403},
      {"https://play.example.com", "DELETE", 403},
      {"https://play.example.com", "", 403},
      {"https://evil.example.com", "POST", 403},
      {"", "POST", 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + " " + c.method);
    const auto r = cors.preflight(c.origin, c.method);
    // The result is empty when no origins are listed (see AnEmptyListChangesNothing), so it is
    // asserted before the first r->.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    // A refused preflight is still an answer, with status 403; what it must lack is the header
    // that would let the browser go on.
    if (c.status != 204) {
      EXPECT_EQ(headerOf(r->headers, "Access-Control-Allow-Origin"), "");
      continue;
    }
    EXPECT_EQ(headerOf(r->headers, "Access-Control-Allow-Origin"), c.origin);
    EXPECT_EQ(headerOf(r->headers, "Access-Control-Allow-Methods"), "GET, POST");
    const std::string allowed = headerOf(r->headers, "Access-Control-Allow-Headers");
    // Looking for substrings leaves the order and separators of the list free, but the names must
    // appear in this spelling.
    for (const char* h : {"Content-Type", "X-APICloud-AppId", "X-APICloud-AppKey", "X-HTTP-Method-Override"})
      EXPECT_NE(allowed.find(h), std::string::npos) << h;
    EXPECT_EQ(headerOf(r->headers, "Vary"), "Origin");
  }
}

TEST(CorsPolicyTest, AnEmptyListChangesNothing) {
  // With no origins the policy is off: a preflight gets no answer at all from it, not a 403.
  const service::CorsPolicy cors({});
  EXPECT_FALSE(cors.enabled());
  EXPECT_FALSE(cors.preflight("https://play.example.com", "POST"));
  EXPECT_TRUE(cors.replyHeaders("https://play.example.com").empty());
}

TEST(CorsPolicyTest, AnythingButAPlainOriginIsRefusedInTheList) {
  for (const char* bad : {"*", "play.example.com", "https://play.example.com/", "https://play.example.com/game",
                          "ftp://play.example.com", "https://", "https://a b"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(service::CorsPolicy({bad}), std::invalid_argument);
  }
}

}  // namespace
}  // namespace servicetest
