#include "service/api/CloudServer.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "service/api/WebRoutes.h"
#include "service/setup/StoreFactory.h"

namespace service {
namespace {

CorsPolicy corsPolicy(const ServiceConfig& config) {
  try {
    return CorsPolicy(config.corsOrigins);
  } catch (const std::invalid_argument& e) {
    throw platform::ConfigError(std::string("configuration key 'cors_origins': ") + e.what());
  }
}

// The replay program named by the configuration, else the one installed beside this program.
std::string verifierProgram(const ServiceConfig& config) {
  if (!config.verifier.empty()) return config.verifier;
  std::error_code ignored;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
  return (self.parent_path() / "orbit-hop-verify").string();
}

int cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int hashThreads(const ServiceConfig& config) {
  return config.hashThreads > 0 ? config.hashThreads : std::max(1, cores() / 2);
}

std::chrono::milliseconds topLifetime(const ServiceConfig& config) {
  if (config.topCacheMs >= 0) return std::chrono::milliseconds(config.topCacheMs);
  // Other instances and `admin` commands run from another process write too.
  return std::chrono::milliseconds(1000);
}

}  // namespace

CloudServer::CloudServer(const ServiceConfig& config)
    : m_config(config),
      m_store(StoreFactory::open(config)),
      m_hashing(hashThreads(config), config.hashQueue),
      m_verifier(verifierProgram(config),
                 RunVerifier::Limits{config.replayThreads, config.replayQueue, config.replayCpuSeconds}),
      m_api(*m_store, SignedKeyCheck(config.appId, config.appKey, config.keyWindowSkewMs),
            CloudApi::ClientRules{config.loginFailuresPerMinute, config.updatesNeedOwner,
                                  config.leaderboard == "verified"},
            m_hashing, topLifetime(config), PasswordHasher(), &m_metrics),
      m_site(config.webRoot.empty() ? std::nullopt : std::make_optional<StaticSite>(config.webRoot)),
      m_cors(corsPolicy(config)),
      m_routes(config.trustForwardedFor),
      m_tls(config.certFile, config.keyFile) {
  m_api.useVerifier(m_verifier);
  m_api.install(m_routes, config.metrics);
  if (config.leaderboard == "verified")
    platform::Log::info("the leaderboard shows replayed runs alone, verified by " + m_verifier.program());
  installWebRoutes(m_routes, m_site ? &*m_site : nullptr, m_cors);
  if (m_site) platform::Log::info("serving the web build in " + config.webRoot + " at /");
  for (const std::string& origin : config.corsOrigins) platform::Log::info("the API answers pages from " + origin);
  // Every login waiting for hashing holds a worker; the pool has room for all of them beside the
  // configured workers, so reads and updates never wait behind a hash.
  const int workers = config.threads + hashThreads(config) + config.hashQueue;
  m_http = std::make_unique<HttpServer>(
      config.limits, m_tls, [this](HttpRequest& req) { return m_routes.dispatch(req); },
      config.ioThreads > 0 ? config.ioThreads : cores(), workers, &m_metrics);
}

// The server goes first: its workers use the store until they have finished; then the pruner.
CloudServer::~CloudServer() {
  m_http.reset();
  m_pruner.reset();
}

int CloudServer::bind() {
  m_port = m_http->bind(m_config.listen, m_config.port, m_config.listenBacklog);
  return m_port;
}

void CloudServer::serve() {
  m_pruner = std::make_unique<TokenPruner>(*m_store, LoginThrottle::kWindowMs);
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
