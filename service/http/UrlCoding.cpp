/*
 * Turns percent-encoded text into plain bytes, for paths and for query strings. The public methods
 * share decode() and differ in its two switches: plusIsSpace for queries, strict for the path form
 * that refuses a bad escape. Only strict decoding can return none, which is why the other callers
 * dereference the result unchecked. Decoding is a single pass: %2541 becomes %41, not A.
 */
#include "service/http/UrlCoding.h"

namespace service {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded; a '%' not followed by two hex digits is kept as it stands, or, when strict,
// makes the whole text unreadable.
std::optional<std::string> decode(std::string_view text, bool plusIsSpace, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: for "%4" at i = 0 the test 2 < 2 fails and both stay
      // -1.
      const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
      if (strict) return std::nullopt;
    }
    out += (plusIsSpace && c == '+') ? ' ' : c;
  }
  return out;
}

}  // namespace

std::string UrlCoding::decodePath(std::string_view text) { return *decode(text, false, false); }

std::optional<std::string> UrlCoding::decodePathStrictly(std::string_view text) { return decode(text, false, true); }

std::vector<std::pair<std::string, std::string>> UrlCoding::decodeQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> params;
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    if (!pair.empty()) {
      // Split before decoding, so an escaped %26 or %3D stays inside its name or value; only the
      // first '=' counts, and "a=b=c" gives {a,b=c}.
      const auto eq = pair.find('=');
      params.emplace_back(*decode(pair.substr(0, eq), true, false),
                          eq == std::string_view::npos ? std::string() : *decode(pair.substr(eq + 1), true, false));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return params;
}

}  // namespace service
