#pragma once
// The certificate and key the front end serves. A reload (SIGHUP) builds a new context for the
// connections accepted after it; those already open keep the one they began with.
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/ssl/context.hpp>

namespace service {

class TlsContext {
 public:
  // Throws platform::ConfigError when the pair cannot be loaded.
  TlsContext(std::string certFile, std::string keyFile);

  std::shared_ptr<boost::asio::ssl::context> current() const;
  // Loads the files again; on failure throws platform::ConfigError and keeps serving the old pair.
  void reload();

 private:
  std::shared_ptr<boost::asio::ssl::context> load() const;

  const std::string m_certFile;
  const std::string m_keyFile;
  mutable std::mutex m_mutex;
  std::shared_ptr<boost::asio::ssl::context> m_current;
};

}  // namespace service
