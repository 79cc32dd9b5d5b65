#pragma once
// A request as the routes see it: parsed and read in full by the transport, path and query decoded.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

struct HttpRequest {
  std::string method;
  std::string target;  // as sent, query included
  std::string path;  // percent-decoded, without the query
  std::vector<std::pair<std::string, std::string>> params;   // decoded query, in the order sent
  std::vector<std::pair<std::string, std::string>> headers;  // as sent
  std::string body;
  std::string clientAddress;          // the peer's IP address, as text (the proxy's X-Forwarded-For when trusted)
  std::vector<std::string> matches;   // the route's captures, [0] the whole path

  // What the front end's first pass (on the connection's thread) settled before it handed the request
  // to a worker, so that the second pass does not do it again: the client address is the believed one
  // and the method known (settled), the route is the one at this index, and its own checks (the
  // signature, no NUL) have passed (guardsPassed).
  bool settled = false;
  std::optional<std::size_t> route;
  bool guardsPassed = false;

  // The first header of that name (names compare without case), or "" when there is none.
  std::string header(std::string_view name) const;
  // Every header of that name in the order sent, joined with ", ": a list header read whole, however many
  // lines it came in (a proxy may add its own line below what the client wrote).
  std::string headerList(std::string_view name) const;
  // The first query parameter of that name.
  std::optional<std::string> param(std::string_view name) const;
};

}  // namespace service
