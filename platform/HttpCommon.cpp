// What every HTTP backend shares: the settings, the address encoding, the reply's header lookup.
// The transport is Http.cpp (libcurl) on the desktop and web/HttpFetch.cpp in the browser.
#include "platform/Http.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/core/Config.h"

namespace platform {
namespace {

bool needsEncoding(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

// Every byte for which `encode` holds as %XX (upper-case hex), the others as they are.
template <typename Predicate>
std::string percentEncode(std::string_view text, Predicate encode) {
  static constexpr std::string_view hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (encode(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // std::equal rather than the ranges form: the web build's standard library predates it.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

HttpSettings HttpSettings::fromConfig() {
  const Config& config = Config::current();
  HttpSettings s;
  s.caFile = config.string("ca_file", "");
  // curl reads 0 as "no limit"; every request must end, so a limit that is not positive is ignored.
  const auto limit = [&config](const char* key, long fallback) {
    const std::int64_t ms = config.integer(key, fallback);
    return ms > 0 ? static_cast<long>(ms) : fallback;
  };
  s.connectTimeoutMs = limit("http_connect_timeout_ms", s.connectTimeoutMs);
  s.totalTimeoutMs = limit("http_total_timeout_ms", s.totalTimeoutMs);
  s.maxReplyBytes = static_cast<std::size_t>(limit("http_max_reply_bytes", static_cast<long>(s.maxReplyBytes)));
  return s;
}

std::string HttpRequest::encodeAddress(std::string_view url) { return percentEncode(url, needsEncoding); }

std::string HttpRequest::encodePathSegment(std::string_view text) {
  return percentEncode(text, [](unsigned char c) {
    const bool token = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    return !token;
  });
}

std::unique_ptr<HttpRequest> HttpRequest::send(std::string url, std::optional<std::string> body,
                                               HttpHeaders headers) {
  return send(std::move(url), std::move(body), std::move(headers), HttpSettings::fromConfig());
}

std::optional<std::string> HttpRequest::responseHeader(std::string_view name) const {
  for (const HttpHeader& h : m_responseHeaders)
    if (equalsIgnoringCase(h.name, name)) return h.value;
  return std::nullopt;
}

}  // namespace platform
