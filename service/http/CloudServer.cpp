#include "service/http/CloudServer.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "platform/Config.h"
#include "platform/Log.h"
#include "service/http/CountedConnections.h"
#include "service/http/WebRoutes.h"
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

}  // namespace

CloudServer::CloudServer(const ServiceConfig& config)
    : m_config(config),
      m_store(StoreFactory::open(config)),
      m_api(*m_store, SignedKeyCheck(config.appId, config.appKey, config.keyWindowSkewMs),
            CloudApi::ClientRules{config.loginFailuresPerMinute, config.trustForwardedFor}, PasswordHasher(), &m_metrics),
      m_site(config.webRoot.empty() ? std::nullopt : std::make_optional<StaticSite>(config.webRoot)),
      m_cors(corsPolicy(config)),
      m_http(std::make_unique<httplib::SSLServer>(config.certFile.c_str(), config.keyFile.c_str())) {
  if (!m_http->is_valid())
    throw platform::ConfigError("cannot load the certificate '" + config.certFile + "' with the key '" + config.keyFile +
                             "'");
  const int threads = config.threads;
  // httplib owns the queue it is handed.
  m_http->new_task_queue = [threads, this] {
    return std::make_unique<CountedConnections>(static_cast<std::size_t>(threads), m_metrics).release();
  };
  m_http->set_payload_max_length(config.maxBodyBytes);
  m_http->set_keep_alive_max_count(100000);
  m_http->set_keep_alive_timeout(5);
  m_http->set_tcp_nodelay(true);
  m_api.install(*m_http, config.metrics);
  installWebRoutes(*m_http, m_site ? &*m_site : nullptr, m_cors);
  if (m_site) platform::Log::info("serving the web build in " + config.webRoot + " at /");
  for (const std::string& origin : config.corsOrigins) platform::Log::info("the API answers pages from " + origin);
}

// The server goes first: its workers use the store until they have finished; then the pruner.
CloudServer::~CloudServer() {
  m_http.reset();
  m_pruner.reset();
}

int CloudServer::bind() {
  if (m_config.port == 0) {
    m_port = m_http->bind_to_any_port(m_config.listen);
  } else if (m_http->bind_to_port(m_config.listen, m_config.port)) {
    m_port = m_config.port;
  }
  if (m_port <= 0)
    throw std::runtime_error("cannot listen on " + m_config.listen + " port " + std::to_string(m_config.port));
  return m_port;
}

void CloudServer::serve() {
  m_pruner = std::make_unique<TokenPruner>(*m_store, LoginThrottle::kWindowMs);
  m_http->listen_after_bind();
  m_finished = true;
}

void CloudServer::stop() {
  // httplib's stop only takes effect once its accept loop runs; wait for that.
  while (!m_http->is_running() && !m_finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!m_finished) m_http->stop();
}

std::string CloudServer::baseUrl() const {
  const bool v6 = m_config.listen.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + m_config.listen + "]" : m_config.listen;
  return "https://" + host + ":" + std::to_string(m_port) + CloudApi::kBasePath;
}

}  // namespace service
