#pragma once
// The PROXY protocol, version 2, as a TCP balancer (HAProxy's send-proxy-v2) sends it: a binary header
// at the start of each connection, before TLS, naming the client the balancer accepted. Only peers among
// the trusted proxies are expected to send it (and must); anyone else could name any address.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "service/http/TrustedProxies.h"

namespace service {

class ProxyProtocol {
 public:
  static constexpr std::size_t kFixedBytes = 16;  // signature, version and command, family, length
  // Far above the addresses and the few TLVs a balancer sends.
  static constexpr std::size_t kMaxBlockBytes = 1024;

  explicit ProxyProtocol(TrustedProxies from) : m_from(std::move(from)) {}

  // True when a connection from peer must begin with the header.
  bool expectedFrom(const std::string& peer) const { return m_from.contains(peer); }

  // Reads the header from a new connection (under the stream's deadline, exactly its bytes): the
  // client's address, the peer's for the balancer's own connections (LOCAL, such as its health
  // checks); none when the connection does not begin with a valid header, and must be closed.
  boost::asio::awaitable<std::optional<std::string>> read(boost::beast::tcp_stream& stream,
                                                          const std::string& peer) const;

  // The length of the address block after the fixed part; none when it is not a version 2 header.
  static std::optional<std::size_t> blockLength(std::span<const std::uint8_t, kFixedBytes> fixed);
  // The client named by a whole header, as read() decides it.
  static std::optional<std::string> client(std::span<const std::uint8_t, kFixedBytes> fixed,
                                           std::span<const std::uint8_t> block, const std::string& peer);

 private:
  TrustedProxies m_from;
};

}  // namespace service
