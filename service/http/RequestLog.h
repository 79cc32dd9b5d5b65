#pragma once
// One log line per request: method, path (no query, so no filter contents), status and time taken.
// Never a header, a body, a password or a key.
namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace service {

class RequestLog {
 public:
  // Marks the start of the request handled on this thread.
  static void begin();
  static void write(const httplib::Request& req, const httplib::Response& res);
};

}  // namespace service
