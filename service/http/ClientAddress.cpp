/*
 * Finds the client's address by walking X-Forwarded-For from right to left, starting from the
 * connected peer and moving on only past trusted proxies.
 */
#include "service/http/ClientAddress.h"

#include "service/http/HeaderValue.h"

namespace service {

std::string ClientAddress::of(const std::string& peer, std::string_view forwardedFor) const {
  if (!m_trustForwardedFor || forwardedFor.empty()) return peer;
  if (!m_proxies.empty() && !m_proxies.contains(peer)) return peer;
  std::string believed = peer;
  std::string_view rest = forwardedFor;
  while (true) {
    const auto comma = rest.rfind(',');
    const std::string_view entry = withoutOuterWhitespace(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    const auto parsed = TrustedProxies::parse(entry);
    if (!parsed) return believed;
    believed = std::string(entry);
    // If A is a client and B a trusted proxy, "X, A, B" steps over B and stops at A, never reading
    // X.
    if (!m_proxies.contains(*parsed) || comma == std::string_view::npos) return believed;
    rest = rest.substr(0, comma);
  }
}

}  // namespace service
