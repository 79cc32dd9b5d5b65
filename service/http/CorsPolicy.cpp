/*
 * Checks the configured origins once, at construction, and then matches request origins against
 * that list by exact string comparison. replyHeaders() and preflight() both rest on allows() and
 * echo the one origin that asked. Nothing changes after construction, so the answers depend only
 * on that list and the arguments.
 */
#include "service/http/CorsPolicy.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace service {
namespace {

// scheme "://" host [":" port], nothing after: the form a browser sends in Origin.
bool isOrigin(std::string_view s) {
  const auto sep = s.find("://");
  if (sep == std::string_view::npos) return false;
  const std::string_view scheme = s.substr(0, sep);
  if (scheme != "https" && scheme != "http") return false;
  const std::string_view rest = s.substr(sep + 3);
  if (rest.empty()) return false;
  return std::all_of(rest.begin(), rest.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
}

}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> origins) : m_origins(std::move(origins)) {
  for (const std::string& o : m_origins)
    if (!isOrigin(o))
      throw std::invalid_argument("'" + o + "' is not an origin (scheme://host[:port], no path, no '*')");
}

bool CorsPolicy::allows(std::string_view origin) const {
  return std::find(m_origins.begin(), m_origins.end(), origin) != m_origins.end();
}

HeaderList CorsPolicy::replyHeaders(std::string_view origin) const {
  if (!allows(origin)) return {};
  return {{"Access-Control-Allow-Origin", std::string(origin)},
          {"Vary", "Origin"},
          {"Access-Control-Expose-Headers", "X-Error-Code"}};
}

std::optional<PreflightReply> CorsPolicy::preflight(std::string_view origin, std::string_view requestMethod) const {
  if (!enabled()) return std::nullopt;
  PreflightReply r;
  if (!allows(origin) || (requestMethod != "GET" && requestMethod != "POST")) {
    r.status = 403;
    // Without Access-Control-Allow-Origin in the answer, the browser does not send the actual
    // request.
    r.headers = {{"Vary", "Origin"}};
    return r;
  }
  r.headers = {{"Access-Control-Allow-Origin", std::string(origin)},
               {"Access-Control-Allow-Methods", kAllowedMethods},
               {"Access-Control-Allow-Headers", kAllowedHeaders},
               {"Access-Control-Max-Age", std::to_string(kMaxAgeSeconds)},
               {"Vary", "Origin"}};
  return r;
}

}  // namespace service
