// The web build's folder as the service serves it: the files and their types, the index, caching,
// and every way a path might reach outside the folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "TempDir.h"
#include "service/http/StaticSite.h"

namespace servicetest {
namespace {

namespace fs = std::filesystem;

// Calls StaticSite in process on a small web root built on disk for each test, and inspects its
// replies with no socket in between. The fixture lays out the folder, its links and a file beside
// it; contentOf and headerOf then read a reply whether its content is text or an open file.
// serve() takes either a method, a target and the client's tag, or six fields that add the
// accepted encodings, the range and the If-Range tag. An empty result means that the path is not
// the site's to answer, while 404 and 405 are answers.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next step reads it. Binary mode keeps them unchanged, and an existing file is
  // replaced.
  std::ofstream(file, std::ios::binary) << text;
}

// The bytes a reply sends: its file's part, or its text.
std::string contentOf(const service::SiteReply& r) {
  if (!r.file) return r.body;
  std::string out(static_cast<std::size_t>(r.file->length), '\0');
  const auto got = r.file->file->readAt(r.file->offset, std::span<char>(out.data(), out.size()));
  // A short read cuts the string and a failed one empties it, so a comparison never sees the zero
  // bytes it was filled with.
  out.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return out;
}

// The name must match in case. A header that is missing and one that is empty both give "", which
// the tests use to check for absence.
std::string headerOf(const service::SiteReply& r, const std::string& name) {
  for (const auto& [n, v] : r.headers)
    if (n == name) return v;
  return "";
}

// <temp>/site is the web root; <temp>/secret.txt lies beside it, and links inside point out.
class StaticSiteTest : public ::testing::Test {
 protected:
  StaticSiteTest() {
    const fs::path site = m_temp.path() / "site";
    write(site / "index.html", "<!doctype html>page");
    write(site / "orbit-hop.js", "script");
    // The length is given because the text starts with a zero byte; as a plain C string it would
    // be empty.
    write(site / "orbit-hop.wasm", std::string("\0asm", 4));
    write(site / "orbit-hop.data", "font");
    write(site / "game.toml", "AppID = \"A1\"\n");
    write(site / "sub" / "notes.txt", "notes");
    write(site / ".hidden", "hidden");
    write(m_temp.path() / "secret.txt", "secret");
    fs::create_symlink(m_temp.path() / "secret.txt", site / "link-out.txt");
    // This link leads to the parent of the web root, so dir-out/secret.txt names a real file that
    // is reached only by leaving the folder.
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
  // The query is cut off before the file is looked up, %6E decodes to n, and a link is followed as
  // long as its target is inside the folder.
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
    const auto r = s.serve("GET", c.target, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(headerOf(*r, "Content-Type"), c.type);
    EXPECT_EQ(headerOf(*r, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(contentOf(*r), c.body);
  }
  // Kept out of the table because its content starts with a zero byte, which a const char* body
  // cannot carry.
  const auto wasm = s.serve("GET", "/orbit-hop.wasm", "");
  ASSERT_TRUE(wasm);
  EXPECT_EQ(headerOf(*wasm, "Content-Type"), "application/wasm");
  EXPECT_EQ(contentOf(*wasm), std::string("\0asm", 4));
}

TEST_F(StaticSiteTest, NothingOutsideTheFolderNorHiddenNorMissingIsServed) {
  const service::StaticSite s(site());
  // Some of these would land inside the folder if they were tidied up, such as /./index.html and
  // /sub//notes.txt, but they are refused rather than normalised. The encoded ones stand for dots,
  // a slash, a backslash and a zero byte, and %zz is no valid escape.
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
    // This also fails if the 404 page repeats the requested path, since several targets contain
    // the word.
    EXPECT_EQ(contentOf(*r).find("secret"), std::string::npos);
  }
}

TEST_F(StaticSiteTest, TheApiPathsAreNotTheSitesAndOnlyGetAndHeadAreServed) {
  const service::StaticSite s(site());
  for (const char* api : {"/mcm/api", "/mcm/api/user", "/mcm/api/user/login?x=1", "/healthz"}) {
    SCOPED_TRACE(api);
    EXPECT_FALSE(s.serve("GET", api, ""));
  }
  // The path begins with the same characters as /mcm/api, so the comparison has to end at a slash
  // or at the end of the path.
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
  EXPECT_FALSE(again->file);
  // One matching entry in the list is enough, and the W/ mark is ignored in the comparison.
  const auto weak = s.serve("GET", "/orbit-hop.js", "W/\"other\", W/" + tag);
  ASSERT_TRUE(weak);
  EXPECT_EQ(weak->status, 304);

  // The same StaticSite must notice the new file, so nothing about it may be kept from the first
  // request. The length changes too, from 6 to 25 bytes.
  write(site() / "orbit-hop.js", "a new build of the script");
  const auto changed = s.serve("GET", "/orbit-hop.js", tag);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  EXPECT_EQ(contentOf(*changed), "a new build of the script");
  EXPECT_NE(headerOf(*changed, "ETag"), tag);
}

TEST_F(StaticSiteTest, ARangeOfOnePartIsAnsweredAndAnyOtherGetsTheWholeFile) {
  write(site() / "digits.txt", "0123456789");
  const service::StaticSite s(site());
  struct Case {
    const char* range;
    int status;
    const char* content;       // what is sent
    const char* contentRange;  // "" when there is none
  };
  // Both ends of a range are inclusive, so 2-4 is three bytes. An end past the file is cut to 9,
  // and a suffix longer than the file gives all of it, still as 206. A start at 10 is past the
  // last byte and gets 416, as does an empty suffix. Ranges that are malformed, reversed, multiple
  // or too large to read are ignored, and the whole file is sent with 200.
  const Case cases[] = {
      {"bytes=2-4", 206, "234", "bytes 2-4/10"},
      {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-3", 206, "789", "bytes 7-9/10"},
      {"bytes=5-100", 206, "56789", "bytes 5-9/10"},
      {"bytes=-30", 206, "0123456789", "bytes 0-9/10"},
      {"Bytes=0-0", 206, "0", "bytes 0-0/10"},
      {"bytes=10-", 416, nullptr, "bytes */10"},
      {"bytes=-0", 416, nullptr, "bytes */10"},
      {"bytes=0-1,4-5", 200, "0123456789", ""},
      {"items=0-1", 200, "0123456789", ""},
      {"bytes=4-2", 200, "0123456789", ""},
      {"bytes=x-", 200, "0123456789", ""},
      {"bytes=99999999999999999999-", 200, "0123456789", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const auto r = s.serve({"GET", "/digits.txt", "", "", c.range, ""});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(headerOf(*r, "Content-Range"), c.contentRange);
    // A null content marks the 416 cases, whose reply must not carry a file.
    if (c.content) {
      EXPECT_EQ(contentOf(*r), c.content);
      EXPECT_EQ(headerOf(*r, "Accept-Ranges"), "bytes");
    } else {
      EXPECT_FALSE(r->file);
    }
  }
  // If-Range: a part only of the version the client already holds.
  const std::string tag = headerOf(*s.serve("GET", "/digits.txt", ""), "ETag");
  const auto same = s.serve({"GET", "/digits.txt", "", "", "bytes=2-4", tag});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 206);
  // With a tag from another build the range is dropped, so a client cannot join parts of two
  // different files.
  const auto other = s.serve({"GET", "/digits.txt", "", "", "bytes=2-4", "\"an-older-build\""});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  EXPECT_EQ(contentOf(*other), "0123456789");
}

TEST_F(StaticSiteTest, TheBestCompressedFormTheClientAcceptsIsSentWithATagOfItsOwn) {
  // The contents are not really compressed. They only need to differ, so that each reply shows
  // which file was sent.
  write(site() / "orbit-hop.wasm.br", "brotli bytes");
  write(site() / "orbit-hop.wasm.gz", "gzip bytes");
  const service::StaticSite s(site());
  struct Case {
    const char* acceptEncoding;
    const char* coding;  // "" for the file as it is
    const char* content;
  };
  // Brotli is preferred to gzip when both are accepted. A coding named with q=0 stays excluded
  // even when * accepts the rest, and a q value that cannot be read counts as not accepted.
  const Case cases[] = {
      {"", "", "\0asm"},
      {"br, gzip, deflate", "br", "brotli bytes"},
      {"gzip", "gzip", "gzip bytes"},
      {"GZIP;q=0.5", "gzip", "gzip bytes"},
      {"gzip, br;q=0", "gzip", "gzip bytes"},
      {"*", "br", "brotli bytes"},
      {"br;q=0, *", "gzip", "gzip bytes"},
      {"identity", "", "\0asm"},
      {"br;q=0, gzip;q=0.000", "", "\0asm"},
      {"br;q=nonsense", "", "\0asm"},
  };
  std::vector<std::string> tags;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acceptEncoding);
    const auto r = s.serve({"GET", "/orbit-hop.wasm", "", c.acceptEncoding, "", ""});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(headerOf(*r, "Content-Encoding"), c.coding);
    EXPECT_EQ(headerOf(*r, "Content-Type"), "application/wasm");
    // Expected on the uncompressed reply too, or a shared cache could hand one form to clients
    // that asked for another.
    EXPECT_EQ(headerOf(*r, "Vary"), "Accept-Encoding");
    // strlen of "\0asm" is 0, so an empty view marks that case and its four bytes are taken
    // explicitly.
    EXPECT_EQ(contentOf(*r), std::string(c.content, std::string_view(c.content).empty() ? 4 : std::strlen(c.content)));
    tags.push_back(headerOf(*r, "ETag"));
  }
  // The indexes follow the table's order: the first three rows are the plain, brotli and gzip
  // forms.
  EXPECT_NE(tags[0], tags[1]);
  EXPECT_NE(tags[1], tags[2]);
  EXPECT_NE(tags[0], tags[2]);

  // A tag is only good for its own coding: the brotli tag revalidates brotli, not gzip.
  const auto brAgain = s.serve({"GET", "/orbit-hop.wasm", tags[1], "br, gzip", "", ""});
  ASSERT_TRUE(brAgain);
  EXPECT_EQ(brAgain->status, 304);
  EXPECT_EQ(headerOf(*brAgain, "Vary"), "Accept-Encoding");
  const auto gzipNow = s.serve({"GET", "/orbit-hop.wasm", tags[1], "gzip", "", ""});
  ASSERT_TRUE(gzipNow);
  EXPECT_EQ(gzipNow->status, 200);
  EXPECT_EQ(headerOf(*gzipNow, "Content-Encoding"), "gzip");

  // A range is of the bytes sent, the compressed ones here.
  const auto part = s.serve({"GET", "/orbit-hop.wasm", "", "br", "bytes=0-5", ""});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(contentOf(*part), "brotli");
  EXPECT_EQ(headerOf(*part, "Content-Range"), "bytes 0-5/12");

  // A compressed form older than its file is left from an earlier build: the file goes out as it is.
  fs::last_write_time(site() / "orbit-hop.wasm.br", fs::last_write_time(site() / "orbit-hop.wasm") - std::chrono::hours(1));
  const auto stale = s.serve({"GET", "/orbit-hop.wasm", "", "br", "", ""});
  ASSERT_TRUE(stale);
  EXPECT_EQ(headerOf(*stale, "Content-Encoding"), "");
  EXPECT_EQ(contentOf(*stale), std::string("\0asm", 4));
}

TEST_F(StaticSiteTest, AFolderThatDoesNotExistIsRefusedAtTheStart) {
  EXPECT_THROW(service::StaticSite(m_temp.path() / "nowhere"), std::runtime_error);
  // The path exists but is a file, so checking for existence alone would not be enough.
  EXPECT_THROW(service::StaticSite(m_temp.path() / "secret.txt"), std::runtime_error);
}

}  // namespace
}  // namespace servicetest
