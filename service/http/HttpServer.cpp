#include "service/http/HttpServer.h"

#include <boost/asio/post.hpp>

#include "platform/core/Log.h"

namespace service {

namespace asio = boost::asio;

namespace {

constexpr auto kFirstPause = std::chrono::milliseconds(10);
constexpr auto kLongestPause = std::chrono::milliseconds(1000);
constexpr auto kWarningEvery = std::chrono::seconds(1);

bool outOfDescriptors(const boost::system::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

}  // namespace

HttpServer::HttpServer(const HttpLimits& limits, TlsContext& tls, HttpSession::Handler handler, int ioThreads,
                       int workers, Metrics* metrics, RequestLog* requestLog,
                       std::optional<ProxyProtocol> proxyProtocol)
    : m_limits(limits),
      m_tls(tls),
      m_handler(std::move(handler)),
      m_metrics(metrics),
      m_requestLog(requestLog),
      m_proxyProtocol(std::move(proxyProtocol)),
      m_loops([ioThreads] {
        std::vector<std::unique_ptr<Loop>> loops;
        for (int i = 0; i < std::max(1, ioThreads); ++i) loops.push_back(std::make_unique<Loop>(1));
        return loops;
      }()),
      m_workers(static_cast<std::size_t>(workers)),
      m_acceptor(*m_loops.front()),
      m_acceptPause(*m_loops.front()),
      m_connections(limits.maxConnections) {
  for (const auto& loop : m_loops) {
    m_guards.emplace_back(loop->get_executor());
    // Makes the loop's reactor (its epoll and event descriptors) now: made on the first connection, it
    // would fail, and end the process, at the moment the process is out of descriptors.
    const asio::ip::tcp::socket reactorMade(*loop);
  }
}

HttpServer::~HttpServer() {
  stop();
  // Waits for the tasks given to the pool before the members are destroyed.
  m_workers.join();
}

int HttpServer::bind(const std::string& address, int port, int backlog) {
  return listenOn(m_acceptor, address, port, backlog);
}

// One listening socket for every loop (SO_REUSEPORT would let another process share the port); each
// accepted connection goes to the next loop in turn and stays on that thread to its end.
void HttpServer::accept() {
  Loop& loop = *m_loops[m_nextLoop++ % m_loops.size()];
  m_acceptor.async_accept(loop, [this](boost::system::error_code ec, asio::ip::tcp::socket socket) {
    if (m_stopping) return;
    if (!ec) {
      m_pause = std::chrono::milliseconds(0);
      socket.set_option(asio::ip::tcp::no_delay(true), ec);
      const auto session = std::make_shared<HttpSession>(
          std::move(socket), m_tls.current(),
          HttpSession::Shared{m_limits, m_handler, m_workers, m_connections, m_stopping, m_metrics, m_requestLog,
                              m_proxyProtocol ? &*m_proxyProtocol : nullptr},
          m_nextId++);
      session->start();
    } else if (outOfDescriptors(ec)) {
      return backOff(ec);
    }
    accept();
  });
}

void HttpServer::backOff(const boost::system::error_code& ec) {
  m_pause = std::clamp(m_pause * 2, kFirstPause, kLongestPause);
  const auto now = std::chrono::steady_clock::now();
  if (now - m_lastWarning >= kWarningEvery) {
    std::string line = "accept: " + ec.message() + "; pausing new connections for " +
                       std::to_string(m_pause.count()) + " ms";
    if (m_unwarned > 0) line += " (" + std::to_string(m_unwarned) + " more times since the last line)";
    platform::Log::warning(line);
    m_lastWarning = now;
    m_unwarned = 0;
  } else {
    ++m_unwarned;
  }
  m_acceptPause.expires_after(m_pause);
  m_acceptPause.async_wait([this](boost::system::error_code waited) {
    if (!waited && !m_stopping) accept();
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
      for (const auto& loop : m_loops) loop->stop();
    }
  });
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < m_loops.size(); ++i) threads.emplace_back([loop = m_loops[i].get()] { loop->run(); });
  m_loops.front()->run();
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
  asio::post(*m_loops.front(), [this] {
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
    m_acceptPause.cancel();
    m_connections.closeAll();
    // Each loop ends once its connections have (the closes just posted run first).
    for (std::size_t i = 0; i < m_loops.size(); ++i)
      asio::post(*m_loops[i], [this, i] { m_guards[i].reset(); });
  });
}

}  // namespace service
