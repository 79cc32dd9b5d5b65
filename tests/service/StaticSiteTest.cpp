// The web build's folder as the service serves it: the files and their types, the index, caching,
// and every way a path might reach outside the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "service/http/StaticSite.h"

namespace servicetest {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, closed at the end of its statement, so the file is complete on disk
// when this returns. An existing file is replaced.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Names are compared with their exact case and the first match wins. A missing header and an empty
// one both give "", so a test that needs the header to exist must also check that the value is not
// empty.
std::string headerOf(const service::SiteReply& r, const std::string& name) {
  for (const auto& [n, v] : r.headers)
    if (n == name) return v;
  return "";
}

// <temp>/site is the web root; <temp>/secret.txt lies beside it, and links inside point out.
class StaticSiteTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may overwrite these files without
  // affecting the others.
  StaticSiteTest() {
    const fs::path site = m_temp.path() / "site";
    write(site / "index.html", "<!doctype html>page");
    write(site / "orbit-hop.js", "script");
    // The length is given because the text starts with a NUL: built from the pointer alone, the
    // string would be empty.
    write(site / "orbit-hop.wasm", std::string("\0asm", 4));
    write(site / "orbit-hop.data", "font");
    write(site / "game.toml", "AppID = \"A1\"\n");
    write(site / "sub" / "notes.txt", "notes");
    write(site / ".hidden", "hidden");
    write(m_temp.path() / "secret.txt", "secret");
    // Two links lead out of the root, one to a file and one to a whole directory, and link-in.txt
    // stays inside. Together they show that the place a link leads to decides, not the link
    // itself.
    fs::create_symlink(m_temp.path() / "secret.txt", site / "link-out.txt");
    fs::create_directory_symlink(m_temp.path(), site / "dir-out");
    fs::create_symlink(site / "sub" / "notes.txt", site / "link-in.txt");
  }
  fs::path site() const { return m_temp.path() / "site"; }

  TempDir m_temp;
};

TEST_F(StaticSiteTest, ServesEachFileWithItsTypeAndTheIndexAtTheRoot) {
  const service::StaticSite s(site());
  struct Case {
    const char* target;
    const char* type;
    const char* body;
  };
  // The query is cut off before the file is looked up, so "/?autoplay&seed=7" is the index.
  // Percent codes are decoded first: %6E is "n", which makes "/sub/%6Eotes.txt" the notes file.
  const Case cases[] = {
      {"/", "text/html; charset=utf-8", "<!doctype html>page"},
      {"/?autoplay&seed=7", "text/html; charset=utf-8", "<!doctype html>page"},
      {"/index.html", "text/html; charset=utf-8", "<!doctype html>page"},
      {"/orbit-hop.js", "text/javascript; charset=utf-8", "script"},
      {"/orbit-hop.data", "application/octet-stream", "font"},
      {"/game.toml", "text/plain; charset=utf-8", "AppID = \"A1\"\n"},
      {"/sub/notes.txt", "text/plain; charset=utf-8", "notes"},
      {"/sub/%6Eotes.txt", "text/plain; charset=utf-8", "notes"},
      {"/link-in.txt", "text/plain; charset=utf-8", "notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // The third argument is the request's If-None-Match value; empty means that the client holds
    // no copy.
    const auto r = s.serve("GET", c.target, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(headerOf(*r, "Content-Type"), c.type);
    EXPECT_EQ(headerOf(*r, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(r->body, c.body);
  }
  // Checked apart from the table because its body starts with a NUL, and a const char* body would
  // compare as empty.
  const auto wasm = s.serve("GET", "/orbit-hop.wasm", "");
  ASSERT_TRUE(wasm);
  EXPECT_EQ(headerOf(*wasm, "Content-Type"), "application/wasm");
  EXPECT_EQ(wasm->body, std::string("\0asm", 4));
}

TEST_F(StaticSiteTest, NothingOutsideTheFolderNorHiddenNorMissingIsServed) {
  const service::StaticSite s(site());
  // Beside plain "..", the list has it encoded (%2e is a dot, %2F a slash, %5C a backslash), a NUL
  // (%00), a code that is not hex (%zz) and a target without a leading slash. "/./index.html" and
  // "/sub//notes.txt" would lead to real files but are refused for their form, and "/sub" because
  // it is a directory.
  const char* refused[] = {
      "/../secret.txt",          "/sub/../../secret.txt", "/%2e%2e/secret.txt",  "/%2E%2E%2Fsecret.txt",
      "/sub/%2e%2e/%2e%2e/secret.txt", "/./index.html",  "/sub//notes.txt",      "/..%5Csecret.txt",
      "/link-out.txt",           "/dir-out/secret.txt",   "/.hidden",            "/missing.js",
      "/sub",                    "/index.html%00.js",     "/%zz",                "/sub/notes.txt/",
      "relative.txt",
  };
  for (const char* target : refused) {
    SCOPED_TRACE(target);
    const auto r = s.serve("GET", target, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    // Several targets contain the word "secret" themselves, so this also fails if the 404 body
    // repeats the requested path.
    EXPECT_EQ(r->body.find("secret"), std::string::npos);
  }
}

TEST_F(StaticSiteTest, TheApiPathsAreNotTheSitesAndOnlyGetAndHeadAreServed) {
  const service::StaticSite s(site());
  // An empty result means that the path is not the site's to answer. The prefix counts only as
  // whole path segments, which is why "/mcm/apiary.html" below still gets a reply from the site.
  for (const char* api : {"/mcm/api", "/mcm/api/user", "/mcm/api/user/login?x=1", "/healthz"}) {
    SCOPED_TRACE(api);
    EXPECT_FALSE(s.serve("GET", api, ""));
  }
  EXPECT_TRUE(s.serve("GET", "/mcm/apiary.html", ""));  // a 404 of the site, not the API's

  const auto head = s.serve("HEAD", "/orbit-hop.js", "");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
    SCOPED_TRACE(method);
    const auto r = s.serve(method, "/index.html", "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 405);
    EXPECT_EQ(headerOf(*r, "Allow"), "GET, HEAD");
  }
}

TEST_F(StaticSiteTest, EveryFileIsRevalidatedByItsTagAndATagChangesWithTheFile) {
  const service::StaticSite s(site());
  const auto first = s.serve("GET", "/orbit-hop.js", "");
  ASSERT_TRUE(first);
  const std::string tag = headerOf(*first, "ETag");
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(headerOf(*first, "Cache-Control"), "no-cache");

  const auto again = s.serve("GET", "/orbit-hop.js", tag);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  // If-None-Match may list several tags. The second entry here is the current tag with the weak
  // prefix W/, and it must match in spite of the prefix and its place in the list.
  const auto weak = s.serve("GET", "/orbit-hop.js", "W/\"other\", W/" + tag);
  ASSERT_TRUE(weak);
  EXPECT_EQ(weak->status, 304);

  // The new text differs in length as well as content, 25 bytes against 6, so the change does not
  // show in the file's time alone. The same StaticSite object must notice it without a restart.
  write(site() / "orbit-hop.js", "a new build of the script");
  const auto changed = s.serve("GET", "/orbit-hop.js", tag);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  EXPECT_EQ(changed->body, "a new build of the script");
  EXPECT_NE(headerOf(*changed, "ETag"), tag);
}

TEST_F(StaticSiteTest, AFolderThatDoesNotExistIsRefusedAtTheStart) {
  // A path that is missing and one that names a regular file both throw from the constructor,
  // before any request is served.
  EXPECT_THROW(service::StaticSite(m_temp.path() / "nowhere"), std::runtime_error);
  EXPECT_THROW(service::StaticSite(m_temp.path() / "secret.txt"), std::runtime_error);
}

}  // namespace
}  // namespace servicetest
