/*
 * Builds a TLS server context from a certificate and key file and hands it out by shared pointer.
 * The constructor and reload() both go through load(), which returns a finished context or throws,
 * so m_current never holds a half-loaded one. current() and reload() meet at m_current under
 * m_mutex.
 */
#include "service/http/TlsContext.h"

#include <openssl/ssl.h>

#include "platform/core/Config.h"

namespace service {

TlsContext::TlsContext(std::string certFile, std::string keyFile)
    : m_certFile(std::move(certFile)), m_keyFile(std::move(keyFile)), m_current(load()) {}

std::shared_ptr<boost::asio::ssl::context> TlsContext::load() const {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_compression | ssl::context::single_dh_use);
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  // A connection between reads holds no TLS record buffers (about 34 KB each otherwise): thousands of idle
  // or stalled connections then cost little.
  SSL_CTX_set_mode(context->native_handle(), SSL_MODE_RELEASE_BUFFERS);
  boost::system::error_code ec;
  context->use_certificate_chain_file(m_certFile, ec);
  if (!ec) context->use_private_key_file(m_keyFile, ssl::context::pem, ec);
  // OpenSSL answers this check by its return value, so a mismatch is turned into ec to reach the
  // one throw below.
  if (!ec && SSL_CTX_check_private_key(context->native_handle()) != 1)
    ec = boost::system::error_code(EINVAL, boost::system::generic_category());
  if (ec)
    throw platform::ConfigError("cannot load the certificate '" + m_certFile + "' with the key '" + m_keyFile + "'");
  return context;
}

std::shared_ptr<boost::asio::ssl::context> TlsContext::current() const {
  const std::lock_guard lock(m_mutex);
  return m_current;
}

void TlsContext::reload() {
  // Loaded before the lock is taken: current() does not wait for file reads, and a throw leaves
  // m_current as it was.
  auto fresh = load();
  const std::lock_guard lock(m_mutex);
  m_current = std::move(fresh);
}

}  // namespace service
