#pragma once
// A raw client of the service for what libcurl will not do: hold a connection without a handshake,
// send half a request, send bytes slowly, pipeline requests. OpenSSL over a blocking socket; the
// service's certificate is not checked (it is this test's own).
#include <openssl/ssl.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace servicetest {

class TlsProbe {
 public:
  // Connects over TCP only; throws std::runtime_error when it cannot. A non-zero time-out bounds each
  // blocking read and write (the handshake, send) on a service that does not answer.
  // receiveBufferBytes: a small socket receive buffer, so that a reader that stops reading soon stops the
  // sender too (0: the system's).
  explicit TlsProbe(int port, std::chrono::milliseconds ioTimeout = std::chrono::milliseconds(0),
                    int receiveBufferBytes = 0);
  ~TlsProbe();
  TlsProbe(const TlsProbe&) = delete;
  TlsProbe& operator=(const TlsProbe&) = delete;

  bool handshake();
  // Bytes sent as they are, before the handshake (a balancer's PROXY protocol header).
  bool sendPlain(std::string_view bytes);
  bool send(std::string_view bytes);
  // What arrives until the service closes the connection or the wait is over; closed() tells which.
  std::string readUntilClosed(std::chrono::milliseconds wait) { return readUntil({}, wait); }
  // What arrives until it holds the marker, the service closes or the wait is over.
  std::string readUntil(std::string_view marker, std::chrono::milliseconds wait);
  // At most that many bytes, read as they arrive until then, the close or the end of the wait: a slow reader.
  std::string readAtMost(std::size_t bytes, std::chrono::milliseconds wait);
  bool closed() const { return m_closed; }

  // The port of a URL such as https://127.0.0.1:PORT/mcm/api.
  static int portOf(const std::string& url);

 private:
  std::string read(std::string_view marker, std::size_t limit, std::chrono::milliseconds wait);

  int m_fd = -1;
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> m_ctx{nullptr, SSL_CTX_free};
  std::unique_ptr<SSL, decltype(&SSL_free)> m_ssl{nullptr, SSL_free};
  bool m_tls = false;
  bool m_closed = false;
};

}  // namespace servicetest
