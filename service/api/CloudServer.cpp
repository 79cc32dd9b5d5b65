#include "service/api/CloudServer.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "service/api/WebRoutes.h"
#include "service/setup/ProcessorCount.h"
#include "service/setup/StoreFactory.h"

namespace service {
namespace {

TrustedProxies trustedProxies(const ServiceConfig& config) {
  try {
    return TrustedProxies(config.trustedProxies);
  } catch (const std::invalid_argument& e) {
    throw platform::ConfigError(std::string("configuration key 'trusted_proxies': ") + e.what());
  }
}

std::optional<ProxyProtocol> proxyProtocol(const ServiceConfig& config) {
  if (!config.proxyProtocol) return std::nullopt;
  if (config.trustedProxies.empty())
    throw platform::ConfigError("configuration key 'proxy_protocol' needs 'trusted_proxies': the balancers that send it");
  return ProxyProtocol(trustedProxies(config));
}

int hashThreads(const ServiceConfig& config) {
  return config.hashThreads > 0 ? config.hashThreads : std::max(1, usableProcessors() / 2);
}

int ioThreads(const ServiceConfig& config) { return config.ioThreads > 0 ? config.ioThreads : usableProcessors(); }

std::chrono::milliseconds topLifetime(const ServiceConfig& config) {
  if (config.topCacheMs >= 0) return std::chrono::milliseconds(config.topCacheMs);
  // Other instances and `admin` commands run from another process write too.
  return std::chrono::milliseconds(1000);
}

}  // namespace

CorsPolicy CloudServer::corsPolicy(const ServiceConfig& config) {
  try {
    return CorsPolicy(config.corsOrigins);
  } catch (const std::invalid_argument& e) {
    throw platform::ConfigError(std::string("configuration key 'cors_origins': ") + e.what());
  }
}

CloudServer::CloudServer(const ServiceConfig& config)
    : m_config(config),
      m_store(StoreFactory::open(config)),
      m_requestLog(*RequestLog::modeNamed(config.requestLog)),
      m_hashing(hashThreads(config), config.hashQueue, config.registrationHashQueue),
      m_verifier(config.verifierProgram(),
                 RunVerifier::Limits{config.replayThreads, config.replayQueue, config.replayCpuSeconds}),
      m_api(*m_store, SignedKeyCheck(config.appId, config.appKey, config.keyWindowSkewMs),
            CloudApi::ClientRules{config.loginFailuresPerMinute, config.registrationsPerHour, config.updatesNeedOwner,
                                  config.leaderboard == "verified"},
            m_hashing, topLifetime(config), PasswordHasher(), &m_metrics),
      m_site(config.webRoot.empty() ? std::nullopt : std::make_optional<StaticSite>(config.webRoot)),
      m_cors(corsPolicy(config)),
      m_routes(ClientAddress(config.trustForwardedFor, trustedProxies(config))),
      m_tls(config.certFile, config.keyFile) {
  m_api.useVerifier(m_verifier);
  m_api.install(m_routes);
  if (config.leaderboard == "verified")
    platform::Log::info("the leaderboard shows replayed runs alone, verified by " + m_verifier.program());
  installWebRoutes(m_routes, m_site ? &*m_site : nullptr, m_cors);
  if (m_site) platform::Log::info("serving the web build in " + config.webRoot + " at /");
  for (const std::string& origin : config.corsOrigins) platform::Log::info("the API answers pages from " + origin);
  // Every login or registration waiting for hashing, and every run waiting for or in its replay, holds a
  // worker; the pool has room for all of them (each lane's running and queued, the replays' likewise)
  // beside the configured workers, so reads and updates never wait behind a hash or a replay.
  const int workers = config.threads + 2 * hashThreads(config) + config.hashQueue + config.registrationHashQueue +
                      config.replayThreads + config.replayQueue;
  HttpSession::Handler handler{[this](HttpRequest& req) { return m_routes.dispatchQuickly(req); },
                               [this](HttpRequest& req) { return m_routes.dispatch(req); }};
  m_http = std::make_unique<HttpServer>(config.limits, m_tls, std::move(handler), ioThreads(config), workers,
                                        &m_metrics, &m_requestLog, proxyProtocol(config));
}

// The server goes first: its workers use the store until they have finished; then the pruner.
CloudServer::~CloudServer() {
  m_http.reset();
  m_metricsListener.reset();
  m_pruner.reset();
}

int CloudServer::bind() {
  m_port = m_http->bind(m_config.listen, m_config.port, m_config.listenBacklog);
  if (m_config.metrics) {
    const auto [address, port] = *splitHostPort(m_config.metricsListen);
    m_metricsListener = std::make_unique<MetricsListener>(m_metrics, m_config.limits);
    const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    // The counters are for the operator; players are served without them (a second instance on one
    // host with the default address, say), and the log says so.
    try {
      const int bound = m_metricsListener->listen(address, port);
      platform::Log::info("metrics on http://" + host + ":" + std::to_string(bound) + "/metrics");
    } catch (const ListenError& e) {
      m_metricsListener.reset();
      platform::Log::warning("metrics cannot be served on " + host + ":" + std::to_string(port) + " (" + e.what() +
                             "); serving without them");
    }
  }
  return m_port;
}

void CloudServer::serve() {
  m_pruner = std::make_unique<TokenPruner>(*m_store);
  m_http->serve(std::chrono::milliseconds(m_config.shutdownGraceMs));
}

void CloudServer::stop() { m_http->stop(); }

void CloudServer::reloadCertificate() { m_tls.reload(); }

std::string CloudServer::baseUrl() const {
  const bool v6 = m_config.listen.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + m_config.listen + "]" : m_config.listen;
  return "https://" + host + ":" + std::to_string(m_port) + CloudApi::kBasePath;
}

}  // namespace service
