#pragma once
// The balancers and reverse proxies the operator trusts to name the client: addresses or networks in
// CIDR form ("10.0.0.5", "10.0.0.0/8", "fd00::/8"). An IPv4 address written as IPv6 (::ffff:10.0.0.5)
// is the same address.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace service {

class TrustedProxies {
 public:
  TrustedProxies() = default;
  // Throws std::invalid_argument naming an entry that is neither an address nor a network.
  explicit TrustedProxies(const std::vector<std::string>& entries);

  bool empty() const { return m_networks.empty(); }
  bool contains(std::string_view address) const;
  // The same for an address parse() has read already.
  bool contains(const std::array<std::uint8_t, 16>& address) const;

  // The address as 16 bytes (IPv4 mapped into IPv6), none when the text is not an IP address.
  static std::optional<std::array<std::uint8_t, 16>> parse(std::string_view address);

 private:
  struct Network {
    std::array<std::uint8_t, 16> address{};
    int prefixBits = 128;
  };
  std::vector<Network> m_networks;
};

}  // namespace service
