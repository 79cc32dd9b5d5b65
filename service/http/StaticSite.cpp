#include "service/http/StaticSite.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace service {
namespace {

namespace fs = std::filesystem;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding, once; nothing for a malformed escape.
std::optional<std::string> decodePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out += path[i];
      continue;
    }
    if (i + 2 >= path.size()) return std::nullopt;
    const int hi = hexValue(path[i + 1]);
    const int lo = hexValue(path[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

bool isApiPath(std::string_view path) {
  return path == "/mcm/api" || path.starts_with("/mcm/api/") || path == "/healthz" || path == "/metrics";
}

SiteReply plain(int status, std::string text) {
  SiteReply r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.body = std::move(text) + "\n";
  return r;
}

// Size and modification time: changes whenever a build writes the file again.
std::string entityTag(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  const auto mtime = fs::last_write_time(file, ec).time_since_epoch().count();
  std::string tag(1, '"');
  tag.append(std::to_string(size)).append("-").append(std::to_string(mtime)).append("\"");
  return tag;
}

// If-None-Match holds "*" or a list of tags, maybe weak (W/"..."): ours, quotes included, in it.
bool tagMatches(std::string_view ifNoneMatch, const std::string& tag) {
  return ifNoneMatch == "*" || ifNoneMatch.find(tag) != std::string_view::npos;
}

}  // namespace

StaticSite::StaticSite(const fs::path& root) {
  std::error_code ec;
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
  const std::string ext = fs::path(fileName).extension().string();
  for (const auto& [known, type] : types)
    if (ext == known) return type;
  return "application/octet-stream";
}

std::optional<fs::path> StaticSite::resolve(std::string_view path) const {
  const auto decoded = decodePath(path);
  if (!decoded || decoded->empty() || decoded->front() != '/') return std::nullopt;
  std::string relative = decoded->substr(1);
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  fs::path candidate = m_root;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string segment = relative.substr(start, end - start);
    // Hidden names (".", "..", ".git", ...) are never the site's; nor an empty segment ("a//b").
    if (segment.empty() || segment.front() == '.' || segment.find_first_of(std::string("\\\0", 2)) != std::string::npos)
      return std::nullopt;
    candidate /= segment;
    start = end + 1;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(candidate, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  // A link inside the folder may point out of it.
  const auto [rootEnd, realAt] = std::mismatch(m_root.begin(), m_root.end(), real.begin(), real.end());
  if (rootEnd != m_root.end()) return std::nullopt;
  (void)realAt;
  return real;
}

std::optional<SiteReply> StaticSite::serve(std::string_view method, std::string_view target,
                                           std::string_view ifNoneMatch) const {
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (isApiPath(path)) return std::nullopt;
  if (method != "GET" && method != "HEAD") {
    SiteReply r = plain(405, "only GET and HEAD are served here");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }
  const auto file = resolve(path);
  if (!file) return plain(404, "not found");

  const std::string tag = entityTag(*file);
  SiteReply r;
  r.headers.emplace_back("Cache-Control", "no-cache");
  r.headers.emplace_back("ETag", tag);
  if (!ifNoneMatch.empty() && tagMatches(ifNoneMatch, tag)) {
    r.status = 304;
    return r;
  }
  r.headers.emplace_back("Content-Type", contentType(file->filename().string()));
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  std::ifstream in(*file, std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return plain(500, "the file could not be read");
  r.body = std::move(body);
  return r;
}

}  // namespace service
