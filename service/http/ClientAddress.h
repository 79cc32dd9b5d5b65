#pragma once
// Which client a request came from, for the request log and the limits.
#include <string>
#include <string_view>

#include "service/http/TrustedProxies.h"

namespace service {

class ClientAddress {
 public:
  // trustForwardedFor: the service sits behind reverse proxies that append the address they saw to
  // X-Forwarded-For. proxies: which addresses are those proxies (none given: whatever peer connects).
  explicit ClientAddress(bool trustForwardedFor = false, TrustedProxies proxies = {})
      : m_trustForwardedFor(trustForwardedFor), m_proxies(std::move(proxies)) {}

  // The peer's address; when the peer is a trusted proxy, the rightmost X-Forwarded-For address that is
  // not one of the trusted proxies. Entries left of that were written by the client, who can write
  // anything there; an entry that is not an IP address stops the walk at the last address believed.
  std::string of(const std::string& peer, std::string_view forwardedFor) const;

 private:
  bool m_trustForwardedFor;
  TrustedProxies m_proxies;
};

}  // namespace service
