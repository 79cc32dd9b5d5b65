/*
 * Runs a small HTTP server on a thread of its own that answers GET and HEAD of /metrics with the
 * rendered counters and other requests with 404. listen() opens the socket and starts the thread,
 * accept() hands each connection to a serve() coroutine, and stop() ends the event loop and joins.
 * The coroutines share that one thread, so they need no lock among themselves.
 */
#include "service/http/MetricsListener.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "service/http/ListenSocket.h"
#include "service/http/Metrics.h"
#include "service/http/ProgressWrite.h"

namespace service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::uint32_t kMaxHeadBytes = 8 * 1024;
constexpr int kRequestsPerConnection = 1000;

}  // namespace

MetricsListener::MetricsListener(Metrics& metrics, const HttpLimits& limits) : m_metrics(metrics), m_limits(limits) {}

MetricsListener::~MetricsListener() { stop(); }

int MetricsListener::listen(const std::string& address, int port) {
  const int bound = listenOn(m_acceptor, address, port, 64, "metrics_listen");
  // Spawned before the thread starts, since run() returns as soon as it finds no work.
  asio::co_spawn(m_io, accept(), asio::detached);
  m_thread = std::thread([this] { m_io.run(); });
  return bound;
}

void MetricsListener::stop() {
  // Nothing to do before listen() or on a second call, such as the destructor's after an explicit
  // stop().
  if (!m_thread.joinable()) return;
  m_io.stop();  // the scraper's connections go with it: it retries
  m_thread.join();
}

asio::awaitable<void> MetricsListener::accept() {
  for (;;) {
    auto [ec, socket] = co_await m_acceptor.async_accept(kTuple);
    if (ec == asio::error::operation_aborted || !m_acceptor.is_open()) co_return;
    if (ec) {
      // Out of descriptors or the like: the API's listener says so; here just wait a little.
      asio::steady_timer pause(m_io, std::chrono::milliseconds(100));
      co_await pause.async_wait(kTuple);
      continue;
    }
    if (m_open >= kMaxConnections) continue;  // closed as it goes out of scope
    // The test above and this step run on the one io thread, so no other accept can slip between
    // them: with 16 open, the next connection is dropped.
    ++m_open;
    // The handler runs whether serve() returns or throws, so the place taken is given back.
    asio::co_spawn(m_io, serve(std::move(socket)), [this](std::exception_ptr) { --m_open; });
  }
}

asio::awaitable<void> MetricsListener::serve(asio::ip::tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  // Kept across requests, because one read may already bring in bytes of the next; the parser is
  // made anew, as it takes a single message.
  beast::flat_buffer buffer(kMaxHeadBytes);
  for (int served = 0; served < kRequestsPerConnection; ++served) {
    http::request_parser<http::empty_body> parser;
    parser.header_limit(kMaxHeadBytes);
    parser.body_limit(0);
    // Later requests get the idle time-out, since that wait includes the quiet between two
    // scrapes.
    stream.expires_after(served == 0 ? m_limits.headerTimeout : m_limits.idleTimeout);
    if (auto [ec, n] = co_await http::async_read(stream, buffer, parser, kTuple); ec) co_return;
    const auto started = std::chrono::steady_clock::now();
    const auto& req = parser.get();
    const std::string path(req.target().substr(0, req.target().find('?')));
    const bool scrape = (req.method() == http::verb::get || req.method() == http::verb::head) && path == "/metrics";
    http::response<http::string_body> res{scrape ? http::status::ok : http::status::not_found, req.version()};
    res.set(http::field::content_type, scrape ? Metrics::kContentType : "text/plain; charset=utf-8");
    res.body() = scrape ? m_metrics.render() : "only GET /metrics is served here\n";
    res.keep_alive(req.keep_alive());
    res.prepare_payload();
    http::response_serializer<http::string_body> serializer(res);
    const bool sent = co_await writeWithProgress(stream, serializer, m_limits.writeTimeout,
                                                 req.method() == http::verb::head ? WritePart::HeadOnly
                                                                                  : WritePart::Whole);
    // Recorded after the write, so a scrape's own request first shows in the next one; a failed
    // write is counted too.
    m_metrics.recordRequest(req.method_string(), path, static_cast<int>(res.result_int()),
                            std::chrono::steady_clock::now() - started);
    if (!sent || !res.keep_alive()) co_return;
  }
}

}  // namespace service
