#pragma once
// One log line per request: the client's address, method, path (no query, so no filter contents), status
// and time taken.
// Never a header, a body, a password or a key.
#include <chrono>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace service {

class RequestLog {
 public:
  // Marks the start of the request handled on this thread.
  static void begin();
  // Returns the time the request took (zero when begin() was not called on this thread).
  static std::chrono::nanoseconds write(const std::string& client, const httplib::Request& req, const httplib::Response& res);
};

}  // namespace service
