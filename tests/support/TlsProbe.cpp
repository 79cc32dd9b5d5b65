/*
 * Opens a loopback TCP connection in the constructor and moves bytes over it, plain at first and
 * through OpenSSL on the same descriptor once handshake() has succeeded. m_tls picks the path:
 * send() refuses without it, and the public readers all end in read(), which calls SSL_read or the
 * bare read accordingly. sendPlain() writes past TLS, so it belongs before the handshake. Once a
 * read meets the end or an error, m_closed stays set and later reads return empty.
 */
#include "TlsProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <stdexcept>

namespace servicetest {

TlsProbe::TlsProbe(int port, std::chrono::milliseconds ioTimeout, int receiveBufferBytes) {
  // A service that closes while a flood is still being sent must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Set before connect, since TCP agrees on the window scale while the connection is being opened.
  if (m_fd >= 0 && receiveBufferBytes > 0)
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
  if (m_fd < 0 || connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  if (ioTimeout.count() > 0) {
    // Split into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    const timeval tv{static_cast<time_t>(ioTimeout.count() / 1000), static_cast<suseconds_t>(ioTimeout.count() % 1000 * 1000)};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
}

TlsProbe::~TlsProbe() {
  // The SSL object goes first because it still refers to the descriptor; SSL_set_fd leaves closing
  // that to us.
  m_ssl.reset();
  if (m_fd >= 0) close(m_fd);
}

bool TlsProbe::handshake() {
  m_ctx.reset(SSL_CTX_new(TLS_client_method()));
  m_ssl.reset(SSL_new(m_ctx.get()));
  SSL_set_fd(m_ssl.get(), m_fd);
  m_tls = SSL_connect(m_ssl.get()) == 1;
  return m_tls;
}

bool TlsProbe::sendPlain(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool TlsProbe::send(std::string_view bytes) {
  if (!m_tls) return false;
  while (!bytes.empty()) {
    const int n = SSL_write(m_ssl.get(), bytes.data(), static_cast<int>(bytes.size()));
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string TlsProbe::readUntil(std::string_view marker, std::chrono::milliseconds wait) {
  return read(marker, std::string::npos, wait);
}

std::string TlsProbe::readAtMost(std::size_t bytes, std::chrono::milliseconds wait) { return read({}, bytes, wait); }

std::string TlsProbe::read(std::string_view marker, std::size_t limit, std::chrono::milliseconds wait) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // An empty marker is tested apart because find would match it at once. Text may follow the
  // marker in the result, as whole chunks are appended.
  while (!m_closed && got.size() < limit && (marker.empty() || got.find(marker) == std::string::npos)) {
    // Bytes OpenSSL already holds come first; else wait on the socket.
    if (!(m_tls && SSL_pending(m_ssl.get()) > 0)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{m_fd, POLLIN, 0};
      // A negative time-out would make poll wait forever, so a passed deadline ends the loop
      // first.
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    }
    char buf[16384];
    const auto room = static_cast<int>(std::min<std::size_t>(sizeof buf, limit - got.size()));
    const auto n = m_tls ? SSL_read(m_ssl.get(), buf, room) : static_cast<int>(::read(m_fd, buf, static_cast<std::size_t>(room)));
    if (n <= 0) {
      // A receive time-out inside a TLS record appears as WANT_READ and is no close; going round
      // again rechecks the deadline.
      if (m_tls && SSL_get_error(m_ssl.get(), n) == SSL_ERROR_WANT_READ) continue;
      m_closed = true;
      break;
    }
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

int TlsProbe::portOf(const std::string& url) {
  const auto colon = url.rfind(':');
  return std::stoi(url.substr(colon + 1));
}

}  // namespace servicetest
