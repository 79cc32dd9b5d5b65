#pragma once
// The running service: the store, the routes, the password hashing pool and the HTTPS front end.
#include <memory>
#include <optional>
#include <string>

#include "service/api/CloudApi.h"
#include "service/api/HashPool.h"
#include "service/api/TokenPruner.h"
#include "service/http/CorsPolicy.h"
#include "service/http/HttpRoutes.h"
#include "service/http/HttpServer.h"
#include "service/http/Metrics.h"
#include "service/http/MetricsListener.h"
#include "service/http/RequestLog.h"
#include "service/http/StaticSite.h"
#include "service/http/TlsContext.h"
#include "service/setup/ServiceConfig.h"
#include "service/store/Store.h"

namespace service {

class CloudServer {
 public:
  // Opens the store and loads the certificate; throws platform::ConfigError for a certificate that
  // cannot be loaded and std::runtime_error for a store that cannot be used.
  explicit CloudServer(const ServiceConfig& config);
  ~CloudServer();

  // The origins the service answers, from cors_origins; throws platform::ConfigError naming the key.
  static CorsPolicy corsPolicy(const ServiceConfig& config);

  // Binds the listening socket (port 0 picks a free one) and returns the port, and the metrics listener
  // when metrics are on (its address goes to the log); throws ListenError.
  int bind();
  // Serves until stop(); the requests in flight finish (within the grace time) before it returns.
  void serve();
  // Safe from another thread, also before serve() has begun.
  void stop();
  // Loads the certificate and key again for the connections that come after; throws platform::ConfigError
  // and keeps the old pair when they cannot be loaded.
  void reloadCertificate();

  std::string baseUrl() const;
  // Why the store cannot serve yet (a database still away since the start), or none.
  std::optional<std::string> storeProblem() { return m_store->problem(); }

 private:
  const ServiceConfig m_config;
  std::unique_ptr<Store> m_store;
  Metrics m_metrics;  // before the API and the server, which count into it
  RequestLog m_requestLog;
  HashPool m_hashing;
  RunVerifier m_verifier;
  CloudApi m_api;
  const std::optional<StaticSite> m_site;
  const CorsPolicy m_cors;
  HttpRoutes m_routes;
  TlsContext m_tls;
  std::unique_ptr<TokenPruner> m_pruner;
  std::unique_ptr<MetricsListener> m_metricsListener;
  std::unique_ptr<HttpServer> m_http;  // goes first: its workers use everything above
  int m_port = -1;
};

}  // namespace service
