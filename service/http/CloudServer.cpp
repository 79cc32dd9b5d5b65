#include "service/http/CloudServer.h"

#include <algorithm>
#include <thread>

#include "service/store/PgStore.h"
#include "service/store/SqliteStore.h"

namespace service {
namespace {

std::unique_ptr<Store> openStore(const ServiceConfig& config) {
  if (config.store == "postgresql")
    return std::make_unique<PgStore>(config.database, static_cast<std::size_t>(config.poolSize));
  return std::make_unique<SqliteStore>(config.database);
}

int cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int hashThreads(const ServiceConfig& config) {
  return config.hashThreads > 0 ? config.hashThreads : std::max(1, cores() / 2);
}

std::chrono::milliseconds topLifetime(const ServiceConfig& config) {
  if (config.topCacheMs >= 0) return std::chrono::milliseconds(config.topCacheMs);
  return std::chrono::milliseconds(config.store == "postgresql" ? 1000 : 0);
}

}  // namespace

CloudServer::CloudServer(const ServiceConfig& config)
    : m_config(config),
      m_store(openStore(config)),
      m_hashing(hashThreads(config), config.hashQueue),
      m_api(*m_store, SignedKeyCheck(config.appId, config.appKey, config.keyWindowSkewMs), m_hashing,
            topLifetime(config), PasswordHasher(), &m_metrics),
      m_tls(config.certFile, config.keyFile) {
  m_api.install(m_routes, config.metrics);
  // Every login waiting for hashing holds a worker; the pool has room for all of them beside the
  // configured workers, so reads and updates never wait behind a hash.
  const int workers = config.threads + hashThreads(config) + config.hashQueue;
  m_http = std::make_unique<HttpServer>(
      config.limits, m_tls, [this](HttpRequest& req) { return m_routes.dispatch(req); },
      config.ioThreads > 0 ? config.ioThreads : cores(), workers, &m_metrics);
}

CloudServer::~CloudServer() { m_http.reset(); }

int CloudServer::bind() {
  m_port = m_http->bind(m_config.listen, m_config.port, m_config.listenBacklog);
  return m_port;
}

void CloudServer::serve() { m_http->serve(std::chrono::milliseconds(m_config.shutdownGraceMs)); }

void CloudServer::stop() { m_http->stop(); }

void CloudServer::reloadCertificate() { m_tls.reload(); }

std::string CloudServer::baseUrl() const {
  const bool v6 = m_config.listen.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + m_config.listen + "]" : m_config.listen;
  return "https://" + host + ":" + std::to_string(m_port) + CloudApi::kBasePath;
}

}  // namespace service
