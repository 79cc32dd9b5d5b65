// The real orbit-hop-cloud serving a web build (web_root) and answering cross-origin calls
// (cors_origins) over HTTPS, beside its data API.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "CloudFixture.h"

namespace servicetest {
namespace {

namespace fs = std::filesystem;

// Sets up a small site in a temporary folder, points the service at it through its environment,
// and then talks to it over HTTP as a browser would. One test covers plain files, revalidation and
// paths that climb out of the folder, the next covers ranges and a precompressed variant of a
// large file, and the third covers cross-origin calls. Requests to the site go to origin(), which
// is the API's base URL without its path, so both share one host and port. A last fixture leaves
// the two settings out and expects neither feature.
constexpr const char* kListed = "https://play.example.com";

// Binary mode keeps the bytes as given, which the length and content checks rely on. The unnamed
// stream closes at the end of its statement, so the file is complete when this returns.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// GoogleTest constructs the fixture before it calls SetUp, so the files written in the constructor
// exist before SetUp runs. secret.txt lies beside the site folder, one level above what web_root
// names, as the target for the climbing paths.
class WebServingTest : public CloudFixture {
 protected:
  WebServingTest() {
    write(m_site.path() / "site" / "index.html", "<!doctype html>page");
    // The explicit length is needed because the text begins with a NUL and would otherwise be
    // empty.
    write(m_site.path() / "site" / "orbit-hop.wasm", std::string("\0asm", 4));
    write(m_site.path() / "secret.txt", "secret");
  }
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_web_root", (m_site.path() / "site").string()},
            {"ORBIT_HOP_CLOUD_cors_origins", std::string(kListed) + ", http://localhost:8080"}};
  }
  // https://127.0.0.1:PORT, the base URL without /mcm/api.
  std::string origin() const {
    const std::string base = m_service->baseUrl();
    // Cuts a fixed number of characters from the end, so it holds only while the base URL ends in
    // exactly /mcm/api.
    return base.substr(0, base.size() - std::string("/mcm/api").size());
  }

  TempDir m_site;
};

TEST_F(WebServingTest, ThePageAndItsFilesAreServedAndNothingOutsideTheFolder) {
  CloudClient c = client();
  struct Case {
    const char* path;
    long status;
    const char* type;
  };
  // A null type marks a path that must be refused. The climb is tried plain, with the dots
  // encoded, and with the slash encoded as well, since decoding after a path check would let the
  // later forms through.
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/?autoplay", 200, "text/html; charset=utf-8"},
      {"/orbit-hop.wasm", 200, "application/wasm"},
      {"/missing.js", 404, nullptr},
      {"/../secret.txt", 404, nullptr},
      {"/%2e%2e/secret.txt", 404, nullptr},
      {"/%2e%2e%2fsecret.txt", 404, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    const Reply r = c.send("GET", origin() + k.path, "", {}, {});
    EXPECT_EQ(r.status, k.status);
    // This also fails if a 404 repeats the requested path, because the file's name contains the
    // word.
    EXPECT_EQ(r.body.find("secret"), std::string::npos);
    if (k.type) {
      EXPECT_EQ(r.header("Content-Type").value_or(""), k.type);
      EXPECT_EQ(r.header("Cache-Control").value_or(""), "no-cache");
    }
  }
  const Reply page = c.send("GET", origin() + "/", "", {}, {});
  EXPECT_EQ(page.body, "<!doctype html>page");
  // If the page had no ETag, the "?" stands in as a tag that should match nothing, so the 304
  // check fails instead of the test throwing.
  const Reply again = c.send("GET", origin() + "/", "", {}, {"If-None-Match: " + page.header("ETag").value_or("?")});
  EXPECT_EQ(again.status, 304);
  const Reply head = c.send("HEAD", origin() + "/orbit-hop.wasm", "", {}, {});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("Content-Length").value_or(""), "4");
  EXPECT_TRUE(head.body.empty());

  // The API keeps its own answers beside the site.
  const Reply unsigned_ = c.send("GET", origin() + "/mcm/api/user", "", {}, {});
  EXPECT_EQ(unsigned_.status, 401);
  expectError(unsigned_, 401);
  // Signed, so that the 404 comes from routing and not from the signature check that gives the
  // call above its 401.
  const Reply noRoute = c.send("GET", origin() + "/mcm/api/user/a/b/c", "", c.signedNow(), {});
  EXPECT_EQ(noRoute.status, 404);
  expectError(noRoute, 404);
  EXPECT_EQ(c.get("/user").status, 200);
}

TEST_F(WebServingTest, ALargeFileArrivesWholeInPartsAndCompressedAsTheClientAccepts) {
  // Larger than any chunk a connection holds, and not a multiple of one.
  std::string data(3 * 1024 * 1024 + 4321, '\0');
  // A fixed seed gives the same bytes on each run. The unsigned product wraps modulo 2^32, and the
  // top eight bits are taken because the low bits of such a generator repeat after short cycles.
  std::uint32_t x = 12345;
  for (char& ch : data) {
    x = x * 1103515245u + 12345u;
    ch = static_cast<char>(x >> 24);
  }
  write(m_site.path() / "site" / "orbit-hop.data", data);
  // Not real Brotli data, just the first 1000 bytes, so a reply's length tells which of the two
  // files was sent.
  write(m_site.path() / "site" / "orbit-hop.data.br", data.substr(0, 1000));
  CloudClient c = client();

  const Reply whole = c.send("GET", origin() + "/orbit-hop.data", "", {}, {});
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("Content-Length").value_or(""), std::to_string(data.size()));
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of binary data on a
  // mismatch.
  EXPECT_TRUE(whole.body == data) << "the download differs from the file (" << whole.body.size() << " bytes)";

  // The file has 3150049 bytes, so the reply covers 3000000-3150048 and holds 150049 bytes; the
  // last position is the size less one.
  const Reply tail = c.send("GET", origin() + "/orbit-hop.data", "", {}, {"Range: bytes=3000000-"});
  EXPECT_EQ(tail.status, 206);
  EXPECT_EQ(tail.header("Content-Range").value_or(""),
            "bytes 3000000-" + std::to_string(data.size() - 1) + "/" + std::to_string(data.size()));
  EXPECT_TRUE(tail.body == data.substr(3000000));
  const Reply beyond = c.send("GET", origin() + "/orbit-hop.data", "", {}, {"Range: bytes=99999999-"});
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(beyond.header("Content-Range").value_or(""), "bytes */" + std::to_string(data.size()));

  // The client decodes nothing here: what arrives is the compressed file itself.
  const Reply compressed = c.send("GET", origin() + "/orbit-hop.data", "", {}, {"Accept-Encoding: br, gzip"});
  EXPECT_EQ(compressed.status, 200);
  EXPECT_EQ(compressed.header("Content-Encoding").value_or(""), "br");
  EXPECT_EQ(compressed.header("Vary").value_or(""), "Accept-Encoding");
  EXPECT_TRUE(compressed.body == data.substr(0, 1000));
  // The two forms need different tags, or a cache could revalidate the plain file against the
  // compressed one.
  EXPECT_NE(compressed.header("ETag"), whole.header("ETag"));
  const Reply head = c.send("HEAD", origin() + "/orbit-hop.data", "", {}, {"Accept-Encoding: br"});
  EXPECT_EQ(head.header("Content-Length").value_or(""), "1000");
  EXPECT_TRUE(head.body.empty());

  // The connection serves the next request after a file.
  EXPECT_EQ(c.send("GET", origin() + "/", "", {}, {}).body, "<!doctype html>page");
}

TEST_F(WebServingTest, AListedOriginMayCallTheApiAndAnUnlistedOneGetsNoCorsHeaders) {
  CloudClient c = client();
  // Sent without the app's signature, as a browser sends a preflight, so it has to be answered
  // before the signature is checked.
  const Reply preflight = c.send("OPTIONS", origin() + "/mcm/api/user/login", "", {},
                                 {std::string("Origin: ") + kListed, "Access-Control-Request-Method: POST",
                                  "Access-Control-Request-Headers: content-type,x-apicloud-appid,x-apicloud-appkey,"
                                  "x-http-method-override"});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.header("Access-Control-Allow-Origin").value_or(""), kListed);
  EXPECT_NE(preflight.header("Access-Control-Allow-Headers").value_or("").find("X-HTTP-Method-Override"),
            std::string::npos);

  // Replies of the API carry the headers, failures included, and X-Error-Code is readable.
  const std::string withOrigin = std::string("Origin: ") + kListed;
  // The first reply is a signed success and the second an unsigned 401; without the headers on the
  // failure, a browser would hide its status and error code from the page.
  for (const Reply& r : {c.get("/user", {withOrigin}), c.send("GET", origin() + "/mcm/api/user", "", {}, {withOrigin})}) {
    EXPECT_EQ(r.header("Access-Control-Allow-Origin").value_or(""), kListed) << r.status;
    EXPECT_EQ(r.header("Access-Control-Expose-Headers").value_or(""), "X-Error-Code");
    EXPECT_EQ(r.header("Vary").value_or(""), "Origin");
  }

  const std::string unlisted = "Origin: https://evil.example.com";
  const Reply refused = c.send("OPTIONS", origin() + "/mcm/api/user", "", {},
                               {unlisted, "Access-Control-Request-Method: POST"});
  EXPECT_EQ(refused.status, 403);
  EXPECT_FALSE(refused.header("Access-Control-Allow-Origin"));
  EXPECT_EQ(refused.header("Vary").value_or(""), "Origin");  // a cache must not hand this to a listed origin
  // The call itself still succeeds: leaving out the header makes the browser withhold the reply
  // from the page, and does not stop the request.
  const Reply plain = c.get("/user", {unlisted});
  EXPECT_EQ(plain.status, 200);
  EXPECT_FALSE(plain.header("Access-Control-Allow-Origin"));
  // The site itself is same-origin only.
  EXPECT_FALSE(c.send("GET", origin() + "/", "", {}, {withOrigin}).header("Access-Control-Allow-Origin"));
}

// Without cors_origins and web_root the service is as before: no site, no preflight, no CORS header.
class WithoutWebTest : public CloudFixture {};

TEST_F(WithoutWebTest, NoSiteAndNoCorsHeaders) {
  CloudClient c = client();
  const std::string base = m_service->baseUrl();
  const std::string root = base.substr(0, base.size() - std::string("/mcm/api").size());
  EXPECT_EQ(c.send("GET", root + "/", "", {}, {}).status, 404);
  // The status is left open here; what matters is that no origin is allowed.
  const Reply preflight = c.send("OPTIONS", base + "/user", "", {},
                                 {std::string("Origin: ") + kListed, "Access-Control-Request-Method: POST"});
  EXPECT_FALSE(preflight.header("Access-Control-Allow-Origin"));
  EXPECT_FALSE(c.get("/user", {std::string("Origin: ") + kListed}).header("Access-Control-Allow-Origin"));
}

}  // namespace
}  // namespace servicetest
