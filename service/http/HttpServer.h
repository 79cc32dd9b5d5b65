#pragma once
// The HTTPS front end: an exclusive listening socket, a few I/O threads that hold every connection,
// and a worker pool the route layer runs on.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include "service/http/ConnectionTable.h"
#include "service/setup/HttpLimits.h"
#include "service/http/HttpSession.h"
#include "service/http/TlsContext.h"

namespace service {

// The address cannot be listened on (taken, not an address of this machine, not allowed).
class ListenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpServer {
 public:
  // Counts into metrics when given; with proxyProtocol, connections from its balancers begin with the header.
  HttpServer(const HttpLimits& limits, TlsContext& tls, HttpSession::Handler handler, int ioThreads, int workers,
             Metrics* metrics = nullptr, std::optional<ProxyProtocol> proxyProtocol = std::nullopt);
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
  void accept();

  const HttpLimits m_limits;
  TlsContext& m_tls;
  const HttpSession::Handler m_handler;
  const int m_ioThreads;
  Metrics* const m_metrics;
  const std::optional<ProxyProtocol> m_proxyProtocol;
  boost::asio::io_context m_io;
  boost::asio::thread_pool m_workers;
  boost::asio::ip::tcp::acceptor m_acceptor;
  ConnectionTable m_connections;
  std::atomic<bool> m_stopping{false};
  std::atomic<std::uint64_t> m_nextId{1};
  std::mutex m_stateMutex;
  std::condition_variable m_stateChanged;  // stop asked for, or serving over
  bool m_served = false;
};

}  // namespace service
