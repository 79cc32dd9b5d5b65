/*
 * Takes the binary header off the front of a new connection and turns it into the client's address
 * as text. read() fetches the fixed 16 bytes, lets blockLength() check them and say how much
 * follows, fetches that block and leaves the decision to client(). The two static functions do no
 * input or output, so they work on bytes from elsewhere as well.
 */
#include "service/http/ProxyProtocol.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace service {
namespace {

constexpr std::array<std::uint8_t, 12> kSignature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                     0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr std::uint8_t kVersion2Local = 0x20;
constexpr std::uint8_t kVersion2Proxy = 0x21;
constexpr std::uint8_t kTcpOverIPv4 = 0x11;
// The same value as kVersion2Proxy, but compared with byte 13 of the header, not byte 12.
constexpr std::uint8_t kTcpOverIPv6 = 0x21;

std::string addressText(int family, const std::uint8_t* bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  if (!inet_ntop(family, bytes, text, sizeof text)) return {};
  return text;
}

}  // namespace

std::optional<std::size_t> ProxyProtocol::blockLength(std::span<const std::uint8_t, kFixedBytes> fixed) {
  if (!std::equal(kSignature.begin(), kSignature.end(), fixed.begin())) return std::nullopt;
  if (fixed[12] != kVersion2Local && fixed[12] != kVersion2Proxy) return std::nullopt;
  // Big-endian: bytes 0x00 0x24 give 36, while 0x04 0x01 give 1025, which is over the limit and
  // refused before read() allocates a block.
  const std::size_t length = static_cast<std::size_t>(fixed[14]) << 8 | fixed[15];
  if (length > kMaxBlockBytes) return std::nullopt;
  return length;
}

std::optional<std::string> ProxyProtocol::client(std::span<const std::uint8_t, kFixedBytes> fixed,
                                                 std::span<const std::uint8_t> block, const std::string& peer) {
  const auto length = blockLength(fixed);
  if (!length || block.size() != *length) return std::nullopt;
  // Decided before the family is looked at, so a LOCAL header may carry an empty block or any
  // other content.
  if (fixed[12] == kVersion2Local) return peer;
  // Source address first, then the destination's and the two ports; TLVs may follow.
  if (fixed[13] == kTcpOverIPv4) {
    // Two addresses of 4 bytes and two ports of 2 make 12; for IPv6 it is 16 + 16 + 2 + 2 = 36. A
    // longer block passes.
    if (block.size() < 12) return std::nullopt;
    return addressText(AF_INET, block.data());
  }
  if (fixed[13] == kTcpOverIPv6) {
    if (block.size() < 36) return std::nullopt;
    return addressText(AF_INET6, block.data());
  }
  return peer;  // UNSPEC or a transport other than TCP: the balancer names no client
}

boost::asio::awaitable<std::optional<std::string>> ProxyProtocol::read(boost::beast::tcp_stream& stream,
                                                                       const std::string& peer) const {
  constexpr auto kTuple = boost::asio::as_tuple(boost::asio::use_awaitable);
  std::array<std::uint8_t, kFixedBytes> fixed{};
  // Both reads ask for an exact count, so what follows the header, such as the TLS handshake,
  // stays in the socket for the next reader.
  if (auto [ec, n] = co_await boost::asio::async_read(stream, boost::asio::buffer(fixed), kTuple); ec) co_return std::nullopt;
  const auto length = blockLength(fixed);
  if (!length) co_return std::nullopt;
  std::vector<std::uint8_t> block(*length);
  if (auto [ec, n] = co_await boost::asio::async_read(stream, boost::asio::buffer(block), kTuple); ec) co_return std::nullopt;
  co_return client(fixed, block, peer);
}

}  // namespace service
