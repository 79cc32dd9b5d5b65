#pragma once
// One client connection: the TLS handshake, then requests read one after the other under the limits.
// What needs no store is answered on the connection's own thread; the rest is handed in full to the
// route layer on the worker pool, and its reply written back.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "service/http/ConnectionTable.h"
#include "service/http/HttpRequest.h"
#include "service/http/HttpResponse.h"
#include "service/http/ProxyProtocol.h"
#include "service/setup/HttpLimits.h"

namespace service {

class Metrics;
class RequestLog;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  struct Handler {
    // On the connection's thread, never blocking: the reply, or none when the request needs a worker.
    std::function<std::optional<HttpResponse>(HttpRequest&)> quick;
    // On a worker.
    std::function<HttpResponse(HttpRequest&)> full;
  };

  // What every session of one server shares.
  struct Shared {
    const HttpLimits& limits;
    const Handler& handler;
    boost::asio::thread_pool& workers;
    ConnectionTable& connections;
    const std::atomic<bool>& stopping;
    Metrics* metrics;        // counts requests and open connections when given
    RequestLog* requestLog;  // logs each request when given
    const ProxyProtocol* proxyProtocol = nullptr;  // when given, trusted balancers name the client first
  };

  HttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<boost::asio::ssl::context> tls, Shared shared,
              std::uint64_t id);

  // Registers the connection and serves it to its end.
  void start();

 private:
  using Stream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
  boost::asio::awaitable<void> run();
  boost::asio::awaitable<void> serveRequests();
  // Writes the reply; false when it could not be written.
  boost::asio::awaitable<bool> send(const HttpRequest& req, HttpResponse res, bool keepAlive);
  // The part of a file a reply sends, one bounded chunk at a time.
  boost::asio::awaitable<bool> sendFile(const FileBody& body);
  // A reply the front end makes itself (413, 415, 431, ...); the connection ends after it.
  boost::asio::awaitable<void> refuse(HttpRequest& req, int status);
  // Ends the connection without throwing away what the client is still sending, so it reads the reply.
  boost::asio::awaitable<void> lingeringClose();
  void close();
  void finished(const HttpRequest& req, int status, std::chrono::steady_clock::duration took);

  std::shared_ptr<boost::asio::ssl::context> m_tls;  // outlives m_stream
  Stream m_stream;
  Shared m_shared;
  const std::uint64_t m_id;
  std::shared_ptr<ConnectionTable::Slot> m_slot;
  std::string m_clientAddress;
};

}  // namespace service
