#include "service/http/HttpServer.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "platform/core/Log.h"

namespace service {

namespace asio = boost::asio;

HttpServer::HttpServer(const HttpLimits& limits, TlsContext& tls, HttpSession::Handler handler, int ioThreads,
                       int workers, Metrics* metrics, std::optional<ProxyProtocol> proxyProtocol)
    : m_limits(limits),
      m_tls(tls),
      m_handler(std::move(handler)),
      m_ioThreads(ioThreads),
      m_metrics(metrics),
      m_proxyProtocol(std::move(proxyProtocol)),
      m_io(ioThreads),
      m_workers(static_cast<std::size_t>(workers)),
      m_acceptor(m_io),
      m_connections(limits.maxConnections) {}

HttpServer::~HttpServer() {
  stop();
  m_workers.join();
}

int HttpServer::bind(const std::string& address, int port, int backlog) {
  const std::string where = "cannot listen on " + address + " port " + std::to_string(port);
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec) throw ListenError(where + ": '" + address + "' is not an IP address");
  const asio::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
  m_acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR only lets a restart bind past connections in TIME_WAIT; a listening socket still owns the port.
  if (!ec) m_acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) m_acceptor.bind(endpoint, ec);
  if (!ec) m_acceptor.listen(backlog, ec);
  if (ec) throw ListenError(where + ": " + ec.message());
  return m_acceptor.local_endpoint().port();
}

void HttpServer::accept() {
  m_acceptor.async_accept(asio::make_strand(m_io), [this](boost::system::error_code ec, asio::ip::tcp::socket socket) {
    if (m_stopping) return;
    if (!ec) {
      socket.set_option(asio::ip::tcp::no_delay(true), ec);
      const auto session = std::make_shared<HttpSession>(
          std::move(socket), m_tls.current(),
          HttpSession::Shared{m_limits, m_handler, m_workers, m_connections, m_stopping, m_metrics,
                              m_proxyProtocol ? &*m_proxyProtocol : nullptr}, m_nextId++);
      session->start();
    } else if (ec == asio::error::no_descriptors) {
      platform::Log::warning("accept: out of file descriptors");
    }
    accept();
  });
}

void HttpServer::serve(std::chrono::milliseconds grace) {
  if (!m_stopping) accept();
  // Once stop has closed every connection, requests still running get the grace time to finish.
  std::thread watchdog([this, grace] {
    std::unique_lock lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_stopping || m_served; });
    if (!m_stateChanged.wait_for(lock, grace, [this] { return m_served; })) {
      platform::Log::warning("requests still running after the grace time; stopping without them");
      m_io.stop();
    }
  });
  std::vector<std::thread> threads;
  for (int i = 1; i < m_ioThreads; ++i) threads.emplace_back([this] { m_io.run(); });
  m_io.run();
  for (std::thread& t : threads) t.join();
  {
    const std::lock_guard lock(m_stateMutex);
    m_served = true;
  }
  m_stateChanged.notify_all();
  watchdog.join();
}

void HttpServer::stop() {
  {
    const std::lock_guard lock(m_stateMutex);
    if (m_stopping.exchange(true)) return;
  }
  m_stateChanged.notify_all();
  asio::post(m_io, [this] {
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
    m_connections.closeAll();
  });
}

}  // namespace service
