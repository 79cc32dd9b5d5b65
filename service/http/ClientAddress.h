#pragma once
// Which client a request came from, for the request log and the login limit.
#include <string>
#include <string_view>

namespace service {

class ClientAddress {
 public:
  // The peer's address; behind a reverse proxy that the operator trusts (trust_forwarded_for), the first
  // address of X-Forwarded-For, which the proxy set. An entry that is not an IP address is not believed.
  static std::string of(const std::string& peer, std::string_view forwardedFor, bool trustForwardedFor);
};

}  // namespace service
