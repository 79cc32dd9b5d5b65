#pragma once
// A reply as the routes make it; the transport adds the framing headers (length, keep-alive).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/http/FileBody.h"

namespace service {

struct HttpResponse {
  int status = 200;
  std::string contentType;  // empty: no Content-Type (a reply without a body)
  std::string body;
  std::optional<FileBody> file;  // instead of body: the bytes are read from disk as the client takes them
  std::vector<std::pair<std::string, std::string>> headers;  // extra headers
};

}  // namespace service
