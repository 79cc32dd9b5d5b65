#pragma once
// A reply as the routes make it; the transport adds the framing headers (length, keep-alive).
#include <string>
#include <utility>
#include <vector>

namespace service {

struct HttpResponse {
  int status = 200;
  std::string contentType;  // empty: no Content-Type (a reply without a body)
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // extra headers
};

}  // namespace service
