#pragma once
// The HTTPS front end: an exclusive listening socket and a few I/O threads, each with its own event loop
// and the connections handed to it, and a worker pool for what has to wait on the store.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "service/http/ConnectionTable.h"
#include "service/http/HttpSession.h"
#include "service/http/ListenSocket.h"
#include "service/http/TlsContext.h"
#include "service/setup/HttpLimits.h"

namespace service {

class HttpServer {
 public:
  // Counts into metrics and logs requests into requestLog when given; with proxyProtocol, connections from
  // its balancers begin with the header.
  HttpServer(const HttpLimits& limits, TlsContext& tls, HttpSession::Handler handler, int ioThreads, int workers,
             Metrics* metrics = nullptr, RequestLog* requestLog = nullptr,
             std::optional<ProxyProtocol> proxyProtocol = std::nullopt);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds without SO_REUSEPORT, so no second process can share the port; returns the port (0 picks one).
  int bind(const std::string& address, int port, int backlog);
  // Serves until stop(); returns once every connection is closed and every request in flight answered,
  // or after the grace time when a request is still running then.
  void serve(std::chrono::milliseconds grace);
  // Safe from any thread, also before serve().
  void stop();

 private:
  using Loop = boost::asio::io_context;
  using Guard = boost::asio::executor_work_guard<Loop::executor_type>;
  void accept();
  // Out of descriptors: waits before the next accept, longer each time, so the loop does not spin.
  void backOff(const boost::system::error_code& ec);

  const HttpLimits m_limits;
  TlsContext& m_tls;
  const HttpSession::Handler m_handler;
  Metrics* const m_metrics;
  RequestLog* const m_requestLog;
  const std::optional<ProxyProtocol> m_proxyProtocol;
  std::vector<std::unique_ptr<Loop>> m_loops;  // one per I/O thread; the first also accepts
  std::vector<Guard> m_guards;                 // keep a loop running while it has no connection
  std::size_t m_nextLoop = 0;
  boost::asio::thread_pool m_workers;
  boost::asio::ip::tcp::acceptor m_acceptor;
  boost::asio::steady_timer m_acceptPause;
  std::chrono::milliseconds m_pause{0};
  std::chrono::steady_clock::time_point m_lastWarning{};
  int m_unwarned = 0;
  ConnectionTable m_connections;
  std::atomic<bool> m_stopping{false};
  std::atomic<std::uint64_t> m_nextId{1};
  std::mutex m_stateMutex;
  std::condition_variable m_stateChanged;  // stop asked for, or serving over
  bool m_served = false;
};

}  // namespace service
