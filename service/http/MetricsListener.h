#pragma once
// GET /metrics on a listening socket of its own, in plain HTTP for the scraper, so that the counters are
// never on the API's port. One thread, a few connections, small heads: a scraper needs no more, and
// anything else that reaches the port cannot cost more than that.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "service/setup/HttpLimits.h"

namespace service {

class Metrics;

class MetricsListener {
 public:
  static constexpr int kMaxConnections = 16;

  // The time-outs come from limits; sizes are the listener's own.
  MetricsListener(Metrics& metrics, const HttpLimits& limits);
  ~MetricsListener();  // stops
  MetricsListener(const MetricsListener&) = delete;
  MetricsListener& operator=(const MetricsListener&) = delete;

  // Throws ListenError; returns the port (0 picks one). Serves on its own thread from then on.
  int listen(const std::string& address, int port);
  void stop();

 private:
  boost::asio::awaitable<void> accept();
  boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket);

  Metrics& m_metrics;
  const HttpLimits m_limits;
  boost::asio::io_context m_io{1};
  boost::asio::ip::tcp::acceptor m_acceptor{m_io};
  std::atomic<int> m_open{0};
  std::thread m_thread;
};

}  // namespace service
