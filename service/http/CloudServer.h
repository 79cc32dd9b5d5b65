#pragma once
// The running service: the HTTPS server with its thread pool, the API and the store.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "service/http/CloudApi.h"
#include "service/http/CorsPolicy.h"
#include "service/http/StaticSite.h"
#include "service/http/Metrics.h"
#include "service/http/TokenPruner.h"
#include "service/setup/ServiceConfig.h"
#include "service/store/Store.h"

namespace httplib {
class SSLServer;
}

namespace service {

class CloudServer {
 public:
  // Opens the store and loads the certificate; throws platform::ConfigError for a certificate that
  // cannot be loaded and std::runtime_error for a store that cannot be used.
  explicit CloudServer(const ServiceConfig& config);
  ~CloudServer();

  // Binds the listening socket (port 0 picks a free one) and returns the port; throws on failure.
  int bind();
  // Serves until stop(); the requests in flight finish before it returns.
  void serve();
  // Safe from another thread, also before serve() has begun.
  void stop();

  std::string baseUrl() const;

 private:
  const ServiceConfig m_config;
  std::unique_ptr<Store> m_store;
  Metrics m_metrics;  // before the API and the server, which count into it
  CloudApi m_api;
  const std::optional<StaticSite> m_site;
  const CorsPolicy m_cors;
  std::unique_ptr<TokenPruner> m_pruner;
  std::unique_ptr<httplib::SSLServer> m_http;
  int m_port = -1;
  std::atomic<bool> m_finished{false};
};

}  // namespace service
