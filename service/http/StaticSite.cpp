/*
 * Maps a request's path to a file below the root and builds the reply around the open file,
 * without reading its bytes here. serve() passes over API paths, refuses other methods, has
 * resolve() find the file, may swap in a compressed sibling, and then settles the tag, a 304 and
 * any range in that order. The order matters: tag, size and range must all describe the form that
 * is really sent.
 */
#include "service/http/StaticSite.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "service/http/AcceptEncoding.h"
#include "service/http/ApiBasePath.h"
#include "service/http/ByteRange.h"
#include "service/http/UrlCoding.h"

namespace service {
namespace {

namespace fs = std::filesystem;

bool isApiPath(std::string_view path) { return underApi(path) || path == "/healthz" || path == "/metrics"; }

SiteReply plain(int status, std::string text) {
  SiteReply r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.body = std::move(text) + "\n";
  return r;
}

// Size and modification time of the bytes sent, and their coding: changes whenever a build writes
// the file again, and differs between the plain file and each compressed one.
std::string entityTag(const OpenFile& file, std::string_view coding) {
  // A file of 1200 bytes modified at 1700 gives "1200-1700", and its br form "1200-1700-br",
  // quotes included.
  std::string tag(1, '"');
  tag.append(std::to_string(file.size())).append("-").append(std::to_string(file.modified()));
  if (!coding.empty()) tag.append("-").append(coding);
  tag.append("\"");
  return tag;
}

// The compressed forms a build may leave beside a file, best first.
constexpr std::string_view kCodings[][2] = {{"br", ".br"}, {"gzip", ".gz"}};

// If-None-Match holds "*" or a list of tags, maybe weak (W/"..."): ours, quotes included, in it.
bool tagMatches(std::string_view ifNoneMatch, const std::string& tag) {
  // The quotes are part of the search, so "1200-1700" is not found inside "1200-1700-br", while
  // the weak form W/"1200-1700" does match.
  return ifNoneMatch == "*" || ifNoneMatch.find(tag) != std::string_view::npos;
}

}  // namespace

StaticSite::StaticSite(const fs::path& root) {
  std::error_code ec;
  // Made canonical because inside() compares it, part by part, with paths that are canonical too.
  m_root = fs::canonical(root, ec);
  if (ec || !fs::is_directory(m_root)) throw std::runtime_error("web_root '" + root.string() + "' is not a folder");
}

std::string StaticSite::contentType(const std::string& fileName) {
  static const std::vector<std::pair<std::string, std::string>> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".toml", "text/plain; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
  };
  // Only the last extension counts, and case matters: "a.JS" falls through to the default type.
  const std::string ext = fs::path(fileName).extension().string();
  for (const auto& [known, type] : types)
    if (ext == known) return type;
  return "application/octet-stream";
}

// Turns a URL path into the real path of a regular file inside the root, or nothing. The text is
// checked segment by segment first, then the file system's answer is checked again, since links
// show only there.
std::optional<fs::path> StaticSite::resolve(std::string_view path) const {
  const auto decoded = UrlCoding::decodePathStrictly(path);
  if (!decoded || decoded->empty() || decoded->front() != '/') return std::nullopt;
  std::string relative = decoded->substr(1);
  // "/" becomes "index.html" and "/docs/" becomes "docs/index.html"; "/docs" naming a folder is
  // left as it is and fails the regular file test below.
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  fs::path candidate = m_root;
  std::size_t start = 0;
  while (start <= relative.size()) {
    // Without a further slash find() gives npos, which min() turns into the end; start then moves
    // past the size and the loop stops.
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    // The set searched for below is built with an explicit length of 2, as its NUL would otherwise
    // end the string.
    const std::string segment = relative.substr(start, end - start);
    // Hidden names (".", "..", ".git", ...) are never the site's; nor an empty segment ("a//b").
    if (segment.empty() || segment.front() == '.' || segment.find_first_of(std::string("\\\0", 2)) != std::string::npos)
      return std::nullopt;
    candidate /= segment;
    start = end + 1;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(candidate, ec);
  if (ec || !fs::is_regular_file(real, ec) || !inside(real)) return std::nullopt;
  return real;
}

// A link inside the folder may point out of it.
bool StaticSite::inside(const fs::path& real) const {
  // Compares whole path parts, not characters: with the root /srv/web, /srv/website/a differs at
  // "website" and is outside.
  const auto [rootEnd, realAt] = std::mismatch(m_root.begin(), m_root.end(), real.begin(), real.end());
  (void)realAt;
  return rootEnd == m_root.end();
}

std::optional<SiteReply> StaticSite::serve(const SiteRequest& request) const {
  std::string_view path = request.target.substr(0, request.target.find_first_of("?#"));
  // Comes before the method test, so that a POST to the API yields nothing here rather than a 405.
  if (isApiPath(path)) return std::nullopt;
  if (request.method != "GET" && request.method != "HEAD") {
    SiteReply r = plain(405, "only GET and HEAD are served here");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }
  const auto found = resolve(path);
  if (!found) return plain(404, "not found");
  auto file = OpenFile::open(*found);
  if (!file) return plain(404, "not found");

  std::string_view coding;
  for (const auto& [name, suffix] : kCodings) {
    if (!acceptsEncoding(request.acceptEncoding, name)) continue;
    std::error_code ec;
    // The suffix goes on the resolved name, so for a link the sibling is looked for beside its
    // target. It may be a link itself, hence the second inside() test.
    const fs::path real = fs::canonical(found->string() + std::string(suffix), ec);
    if (ec || !inside(real)) continue;
    auto compressed = OpenFile::open(real);
    // One left from an older build would send old bytes.
    if (!compressed || compressed->modified() < file->modified()) continue;
    // From here on the size, tag and range refer to the compressed bytes.
    file = std::move(compressed);
    coding = name;
    break;
  }

  const std::string tag = entityTag(*file, coding);
  SiteReply r;
  r.headers.emplace_back("Cache-Control", "no-cache");
  r.headers.emplace_back("ETag", tag);
  r.headers.emplace_back("Vary", "Accept-Encoding");
  // Answered before a file is attached and before the range is looked at, so a 304 carries no
  // body.
  if (!request.ifNoneMatch.empty() && tagMatches(request.ifNoneMatch, tag)) {
    r.status = 304;
    return r;
  }
  // Named after the plain file: "game.wasm.br" would otherwise get the default type.
  r.headers.emplace_back("Content-Type", contentType(found->filename().string()));
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Accept-Ranges", "bytes");
  if (!coding.empty()) r.headers.emplace_back("Content-Encoding", std::string(coding));

  // Read before the next line moves the file away.
  const std::uint64_t size = file->size();
  r.file = FileBody{std::move(file), 0, size};
  // A range of an older version of the file would splice two builds: If-Range must name this one.
  if (request.range.empty() || (!request.ifRange.empty() && request.ifRange != tag)) return r;
  const RangeAnswer range = answerRange(request.range, size);
  if (range.kind == RangeAnswer::Kind::Part) {
    r.status = 206;
    r.file->offset = range.first;
    r.file->length = range.length;
    // The last position is inclusive: 300 bytes from 200 of a 1000 byte file read "bytes
    // 200-499/1000".
    r.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                std::to_string(range.first + range.length - 1) + "/" +
                                                std::to_string(size));
  } else if (range.kind == RangeAnswer::Kind::Unsatisfiable) {
    // A fresh reply, so the file and the headers gathered in r are dropped; the tag and Vary are
    // therefore set again.
    SiteReply refused = plain(416, "the range lies outside the file");
    refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    refused.headers.emplace_back("ETag", tag);
    refused.headers.emplace_back("Vary", "Accept-Encoding");
    return refused;
  }
  // Still status 200 with the whole file if the range was neither a part nor unsatisfiable.
  return r;
}

}  // namespace service
