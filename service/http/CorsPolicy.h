#pragma once
// Cross-origin access to the data API for pages served elsewhere (cors_origins). A page from
// another origin may call the API only when its origin is listed exactly (scheme, host, port);
// with an empty list nothing changes: no CORS header, no preflight answer, the browser refuses.
//
// A listed origin gets, on every reply of the API, Access-Control-Allow-Origin with itself, Vary:
// Origin, and X-Error-Code readable by the page. Its preflight (OPTIONS with
// Access-Control-Request-Method) is answered 204 for the game's methods and headers: GET and POST,
// Content-Type, the X-APICloud-* application headers, the method override and authorization.
// No credentials (cookies) are ever allowed: the API does not use them.
//
// Independent of the HTTP front end: it takes the request's headers and gives back headers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/http/HeaderList.h"

namespace service {

struct PreflightReply {
  int status = 204;
  HeaderList headers;
};

class CorsPolicy {
 public:
  // Origins as "https://host[:port]"; throws std::invalid_argument naming one of another shape.
  explicit CorsPolicy(std::vector<std::string> origins);

  bool enabled() const { return !m_origins.empty(); }
  bool allows(std::string_view origin) const;

  // Headers to add to a reply of the API to a request carrying `origin` (none when not listed).
  HeaderList replyHeaders(std::string_view origin) const;
  // The answer to OPTIONS on the API: nothing when the policy is off (the front end answers as it
  // would without it); 403 for an origin not listed or a method not offered.
  std::optional<PreflightReply> preflight(std::string_view origin, std::string_view requestMethod) const;

  static constexpr const char* kAllowedMethods = "GET, POST";
  static constexpr const char* kAllowedHeaders =
      "Content-Type, X-APICloud-AppId, X-APICloud-AppKey, X-HTTP-Method-Override, Authorization";
  static constexpr int kMaxAgeSeconds = 600;

 private:
  std::vector<std::string> m_origins;
};

}  // namespace service
