/*
 * Decides whether an address lies in one of a list of networks. parse() brings IPv4 and IPv6 to
 * one 16-byte form, the constructor turns each entry into such bytes plus a prefix length, and
 * contains() compares leading bits, so one comparison serves both families. The constructor alone
 * fills the list.
 */
#include "service/http/TrustedProxies.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace service {

std::optional<std::array<std::uint8_t, 16>> TrustedProxies::parse(std::string_view address) {
  if (address.empty() || address.size() > INET6_ADDRSTRLEN) return std::nullopt;
  const std::string text(address);
  std::array<std::uint8_t, 16> out{};
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    out[10] = out[11] = 0xff;
    std::memcpy(out.data() + 12, &v4, 4);
    return out;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    std::memcpy(out.data(), &v6, 16);
    return out;
  }
  return std::nullopt;
}

TrustedProxies::TrustedProxies(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    const auto slash = entry.find('/');
    const std::string_view address = std::string_view(entry).substr(0, slash);
    const auto parsed = parse(address);
    if (!parsed) throw std::invalid_argument("'" + entry + "' is not an IP address or network");
    const bool v4 = address.find(':') == std::string_view::npos;
    int bits = v4 ? 32 : 128;
    if (slash != std::string::npos) {
      const std::string_view count = std::string_view(entry).substr(slash + 1);
      // from_chars stops at the first character that is no digit, so end must also be the end of
      // the entry: "/8x" is refused.
      const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), bits);
      if (ec != std::errc() || end != count.data() + count.size() || count.empty() || bits < 0 || bits > (v4 ? 32 : 128))
        throw std::invalid_argument("'" + entry + "' has no valid prefix length");
    }
    m_networks.push_back({*parsed, v4 ? bits + 96 : bits});
  }
}

bool TrustedProxies::contains(std::string_view address) const {
  const auto parsed = parse(address);
  return parsed && contains(*parsed);
}

bool TrustedProxies::contains(const std::array<std::uint8_t, 16>& address) const {
  for (const Network& n : m_networks) {
    bool inside = true;
    for (int bit = 0; bit < n.prefixBits && inside; ++bit) {
      const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
      inside = (address[static_cast<std::size_t>(bit / 8)] & mask) == (n.address[static_cast<std::size_t>(bit / 8)] & mask);
    }
    if (inside) return true;
  }
  return false;
}

}  // namespace service
