#pragma once
// One log line per request: the client's address, method, path (no query, so no filter contents), status
// and time taken.
// Never a header, a body, a password or a key.
#include <chrono>
#include <string>

#include "service/http/HttpRequest.h"

namespace service {

class RequestLog {
 public:
  static void write(const HttpRequest& req, int status, std::chrono::steady_clock::duration took);
};

}  // namespace service
