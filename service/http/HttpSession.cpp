/*
 * Serves one TLS connection as a coroutine on the executor of its socket: handshake, then a loop
 * that reads a head, checks it, reads the body, gets a reply and writes it. start registers the
 * connection and spawns run, which undoes the registration once serveRequests has returned or
 * thrown. Deadlines are set on the TCP stream beneath TLS, so a wait that takes too long comes
 * back as an error from the pending read or write. Requests turned away before the handler go
 * through refuse, which ends the connection.
 */
#include "service/http/HttpSession.h"

#include <algorithm>
#include <span>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "platform/core/Log.h"
#include "service/http/ApiError.h"
#include "service/http/JsonReply.h"
#include "service/http/Metrics.h"
#include "service/http/ProgressWrite.h"
#include "service/http/RequestLog.h"
#include "service/http/UrlCoding.h"
#include "service/http/HeaderValue.h"

namespace service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
// Makes an awaited operation return its error code as a value instead of throwing, so a time-out
// or reset ends a connection quietly and run's catch is left for real exceptions.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 4 * 1024 * 1024;
constexpr std::size_t kReadBytes = 16 * 1024;
// What a connection keeps of its buffer between requests; a larger request's room is given back.
constexpr std::size_t kKeptBufferBytes = 64 * 1024;
// What a connection holds of a file at a time, however large the file.
constexpr std::size_t kFileChunkBytes = 64 * 1024;

// Copies everything out of the parser, since the request outlives the parser's views. The target
// is split at the first '?' before decoding, so an encoded %3F stays part of the path:
// "/a%3Fb?x=1" has its path taken from "/a%3Fb" and its parameters from "x=1". It is also called
// on a head that failed to parse, where fields may be absent.
HttpRequest requestHead(const http::request_parser<http::string_body>& parser, const std::string& client) {
  const auto& msg = parser.get();
  HttpRequest req;
  req.method = std::string(msg.method_string());
  const std::string_view target = msg.target();
  req.target = std::string(target);
  const auto question = target.find('?');
  req.path = UrlCoding::decodePath(target.substr(0, question));
  if (question != std::string_view::npos) req.params = UrlCoding::decodeQuery(target.substr(question + 1));
  for (const auto& field : msg) req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  req.clientAddress = client;
  return req;
}

// A request that breaks HTTP's grammar (as against one that was cut short).
bool malformed(const boost::system::error_code& ec) {
  // bad_method only serves to name the category that Beast's HTTP errors share; time-outs and
  // socket errors belong to others. The limit errors are in this category too, so callers have to
  // test for those before asking here, or they would be answered with 400.
  return ec.category() == http::make_error_code(http::error::bad_method).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

// Without a length or chunked coding the parser takes a request to have no body, so for these
// methods a forgotten length would pass as an empty upload.
bool bodyNeedsLength(const std::string& method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

// A missing Content-Encoding reads as an empty string and passes.
bool identityEncoding(std::string_view encoding) {
  encoding = withoutOuterWhitespace(encoding);
  return encoding.empty() || beast::iequals(encoding, "identity");
}

// Chunked is the one transfer coding the service decodes; a body under any other (gzip, chunked) would
// reach the routes still coded.
bool onlyChunked(const http::request_parser<http::string_body>& parser) {
  // The field may be repeated and each occurrence may hold a comma-separated list, so both levels
  // are walked. "gzip, chunked" fails at its first element; "chunked," passes, as empty elements
  // are skipped; with no such field the loop never runs and the answer is true.
  const auto& head = parser.get();
  const auto [first, last] = head.equal_range(http::field::transfer_encoding);
  for (auto it = first; it != last; ++it) {
    std::string_view codings = it->value();
    while (!codings.empty()) {
      const auto comma = codings.find(',');
      const std::string_view coding = withoutOuterWhitespace(codings.substr(0, comma));
      if (!coding.empty() && !beast::iequals(coding, "chunked")) return false;
      codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
    }
  }
  return true;
}

// HTTP/1.1 requires the Host header; HTTP/1.0 predates it.
bool hostMissing(const http::request_parser<http::string_body>& parser) {
  // Beast writes the version as major times ten plus minor, so 11 is HTTP/1.1. Only the field's
  // presence counts: an empty Host passes.
  const auto& head = parser.get();
  return head.version() >= 11 && head.find(http::field::host) == head.end();
}

}  // namespace

// The stream is built from the member m_tls, as the parameter has been moved from by then; this
// relies on m_tls being declared before m_stream. If the peer has already gone, its address stays
// empty and the first read or write reports the failure.
HttpSession::HttpSession(asio::ip::tcp::socket socket, std::shared_ptr<asio::ssl::context> tls, Shared shared,
                         std::uint64_t id)
    : m_tls(std::move(tls)), m_stream(std::move(socket), *m_tls), m_shared(shared), m_id(id) {
  boost::system::error_code ec;
  const auto peer = beast::get_lowest_layer(m_stream).socket().remote_endpoint(ec);
  if (!ec) m_clientAddress = peer.address().to_string();
}

// Must be called on a session owned by a shared_ptr. The table's callback holds only a weak
// pointer, so an entry does not keep a session alive, and it posts the close to the session's own
// executor because the socket must not be touched from another thread while the coroutine uses it.
void HttpSession::start() {
  std::weak_ptr<HttpSession> weak = weak_from_this();
  auto executor = m_stream.get_executor();
  m_slot = m_shared.connections.add(m_id, [weak, executor] {
    asio::post(executor, [weak] {
      if (const auto self = weak.lock()) self->close();
    });
  });
  // Without a slot the connection is dropped before the handshake; run never starts, so it is
  // neither counted as open nor removed.
  if (!m_slot) return close();
  if (m_shared.metrics) m_shared.metrics->connectionOpened();
  // The coroutine itself holds just a raw this; the shared pointer in the lambda, which co_spawn
  // keeps until the coroutine ends, is what keeps the session alive across suspensions.
  asio::co_spawn(executor, [self = shared_from_this()]() { return self->run(); }, asio::detached);
}

void HttpSession::finished(const HttpRequest& req, int status, std::chrono::steady_clock::duration took) {
  if (m_shared.requestLog) m_shared.requestLog->record(req, status, took);
  if (m_shared.metrics)
    m_shared.metrics->recordRequest(req.method, req.path, status,
                                    std::chrono::duration_cast<std::chrono::nanoseconds>(took));
}

// Closing makes pending operations complete with an error, which unwinds serveRequests back into
// run. run then closes again, hence the ignored error.
void HttpSession::close() {
  boost::system::error_code ignored;
  beast::get_lowest_layer(m_stream).socket().close(ignored);
}

asio::awaitable<void> HttpSession::run() {
  // An exception, for instance from a handler, must stop here: leaving run would skip the steps
  // below, and the table and the open-connections gauge would keep a connection that is gone.
  try {
    co_await serveRequests();
  } catch (const std::exception& e) {
    platform::Log::warning(std::string("connection failed: ") + e.what());
  }
  m_shared.connections.remove(m_id);
  if (m_shared.metrics) m_shared.metrics->connectionClosed();
  close();
}

asio::awaitable<void> HttpSession::serveRequests() {
  using Phase = ConnectionTable::Phase;
  const HttpLimits& limits = m_shared.limits;
  auto& tcp = beast::get_lowest_layer(m_stream);
  // Set ahead of both the balancer's header and the handshake. That header precedes the TLS bytes,
  // so it is read from the TCP stream, and the address it yields replaces the balancer's in what
  // is logged.
  tcp.expires_after(limits.handshakeTimeout);
  if (m_shared.proxyProtocol && m_shared.proxyProtocol->expectedFrom(m_clientAddress)) {
    const auto client = co_await m_shared.proxyProtocol->read(tcp, m_clientAddress);
    if (!client) co_return;
    m_clientAddress = *client;
  }
  if (auto [ec] = co_await m_stream.async_handshake(asio::ssl::stream_base::server, kTuple); ec) co_return;

  // Room for one whole request; a head and body within their limits always fit.
  beast::flat_buffer buffer(limits.maxHeaderBytes + limits.maxBodyBytes + 64 * 1024);
  for (int served = 0; served < limits.requestsPerConnection && !m_shared.stopping; ++served) {
    // Bytes left over from the last read belong to a pipelined request, so the idle wait is
    // skipped. Waiting for the first bytes separately lets the idle time-out cover the silence and
    // the shorter-lived header deadline and the request's clock start only once something has
    // arrived.
    if (buffer.size() == 0) {
      if (buffer.capacity() > kKeptBufferBytes) buffer.shrink_to_fit();
      // Until its first request is in, a connection is still in its head; only a client that has been
      // served is idle between requests.
      m_slot->set(served == 0 ? Phase::Head : Phase::Idle);
      tcp.expires_after(limits.idleTimeout);
      auto [ec, n] = co_await m_stream.async_read_some(buffer.prepare(kReadBytes), kTuple);
      if (ec) co_return;
      buffer.commit(n);
    }
    m_slot->set(Phase::Head);
    const auto started = Clock::now();

    // A parser handles one message, so each request gets a new one; bytes beyond that message stay
    // in buffer for the next.
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
    parser.body_limit(limits.maxBodyBytes);
    tcp.expires_after(limits.headerTimeout);
    if (auto [ec, n] = co_await http::async_read_header(m_stream, buffer, parser, kTuple); ec) {
      HttpRequest head = requestHead(parser, m_clientAddress);  // what was read of it, for the log
      if (ec == http::error::header_limit || ec == http::error::buffer_overflow) co_await refuse(head, 431);
      else if (ec == http::error::body_limit) co_await refuse(head, 413);  // a declared length over the limit
      else if (ec == http::error::bad_transfer_encoding) co_await refuse(head, 501);  // a coding not chunked last
      else if (malformed(ec)) co_await refuse(head, 400);
      co_return;  // time-out, reset or end of stream: nothing to answer
    }
    m_slot->set(Phase::Busy);
    HttpRequest req = requestHead(parser, m_clientAddress);
    const auto& head = parser.get();
    // These checks come before 100 Continue is sent, so a client holding its body back gets the
    // refusal instead of the go-ahead.
    if (static_cast<std::size_t>(std::distance(head.begin(), head.end())) > limits.maxHeaderCount)
      co_return co_await refuse(req, 431);
    if (hostMissing(parser)) co_return co_await refuse(req, 400);
    if (!onlyChunked(parser)) co_return co_await refuse(req, 501);
    if (!identityEncoding(head[http::field::content_encoding])) co_return co_await refuse(req, 415);
    if (bodyNeedsLength(req.method) && !parser.content_length() && !parser.chunked())
      co_return co_await refuse(req, 400);

    // Already done when the head announces no body. Otherwise a client that sent Expect may be
    // waiting for the interim reply, so that has to go out before the body is read.
    if (!parser.is_done()) {
      if (beast::iequals(head[http::field::expect], "100-continue")) {
        http::response<http::empty_body> proceed{http::status::continue_, 11};
        http::response_serializer<http::empty_body> serializer(proceed);
        if (!co_await writeWithProgress(m_stream, serializer, limits.writeTimeout)) co_return;
      }
      // One deadline for the whole body; arriving bytes do not extend it.
      tcp.expires_after(limits.bodyTimeout);
      if (auto [ec, n] = co_await http::async_read(m_stream, buffer, parser, kTuple); ec) {
        if (ec == http::error::body_limit || ec == http::error::buffer_overflow) co_await refuse(req, 413);
        else if (malformed(ec)) co_await refuse(req, 400);
        co_return;
      }
    }
    req.body = std::move(parser.get().body());
    const bool keepAlive = parser.keep_alive();

    // What needs no store is answered here; store work and waits for hashing go to the worker pool, so
    // they never hold an I/O thread.
    tcp.expires_never();
    // quick and full receive the same req. It lives in this coroutine's frame, which stays
    // suspended until the worker is done, so the reference handed over remains valid.
    std::optional<HttpResponse> res = m_shared.handler.quick(req);
    if (!res) {
      // (Not a conditional expression: GCC 12 miscompiles a co_await inside one.)
      res = co_await asio::co_spawn(
          m_shared.workers, [this, &req]() -> asio::awaitable<HttpResponse> { co_return m_shared.handler.full(req); },
          asio::use_awaitable);
    }
    // Copied first, as send takes the reply away. With a limit of 100 requests, the one with
    // served at 99 gives 100 < 100, so the hundredth reply announces the close.
    const int status = res->status;
    const bool more = keepAlive && served + 1 < limits.requestsPerConnection && !m_shared.stopping;
    const bool sent = co_await send(req, std::move(*res), more);
    // Recorded even when the write failed, with the status that was meant; the time includes
    // writing the reply.
    finished(req, status, Clock::now() - started);
    if (!sent) co_return;
    if (!more) co_return co_await lingeringClose();
  }
}

// res is taken by value so that its file and headers live in this frame until the last chunk is
// written.
asio::awaitable<bool> HttpSession::send(const HttpRequest& req, HttpResponse res, bool keepAlive) {
  http::response<http::string_body> reply{static_cast<http::status>(res.status), 11};
  // HTTP allows no Content-Length on 1xx and 204 replies, and a 304 goes without one here.
  if (res.status != 204 && res.status != 304 && res.status >= 200)
    reply.content_length(res.file ? res.file->length : res.body.size());  // first, as before
  if (!res.contentType.empty()) reply.set(http::field::content_type, res.contentType);
  for (const auto& [name, value] : res.headers) reply.set(name, value);
  reply.body() = std::move(res.body);
  reply.keep_alive(keepAlive);
  if (keepAlive) {
    // The cast drops fractions, so an idle time of 500 ms would become 0; at least 1 is announced.
    const auto idleSeconds = std::chrono::duration_cast<std::chrono::seconds>(m_shared.limits.idleTimeout).count();
    reply.set(http::field::keep_alive, "timeout=" + std::to_string(std::max<long long>(1, idleSeconds)) +
                                           ", max=" + std::to_string(m_shared.limits.requestsPerConnection));
  }
  const bool head = req.method == "HEAD";
  http::response_serializer<http::string_body> serializer(reply);
  if (!res.file || head) {
    // HEAD: the head a GET would have had, with its length, and no body.
    co_return co_await writeWithProgress(m_stream, serializer, m_shared.limits.writeTimeout,
                                         head ? WritePart::HeadOnly : WritePart::Whole);
  }
  // A file: the head, then its bytes one bounded chunk at a time.
  if (!co_await writeWithProgress(m_stream, serializer, m_shared.limits.writeTimeout, WritePart::HeadOnly))
    co_return false;
  co_return co_await sendFile(*res.file);
}

asio::awaitable<bool> HttpSession::sendFile(const FileBody& body) {
  // Sized to the smaller of the limit and the length: 150000 bytes go out as 65536, 65536 and
  // 18928. An empty part skips the loop and counts as sent.
  std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kFileChunkBytes, body.length)));
  std::uint64_t at = body.offset;
  std::uint64_t left = body.length;
  while (left > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), left));
    // May return less than asked for, so the position advances by got, not by want.
    const std::ptrdiff_t got = body.file->readAt(at, std::span<char>(chunk.data(), want));
    // A file cut short under us can no longer fill the announced length: only ending the
    // connection tells the client the reply is incomplete.
    if (got <= 0) {
      platform::Log::warning("a file ended before its announced length; the connection is closed");
      co_return false;
    }
    // Renewed for each chunk: a large file has no overall limit, but a client that stops reading
    // is dropped.
    beast::get_lowest_layer(m_stream).expires_after(m_shared.limits.writeTimeout);
    auto [ec, n] = co_await asio::async_write(m_stream, asio::buffer(chunk.data(), static_cast<std::size_t>(got)), kTuple);
    if (ec) co_return false;
    at += static_cast<std::uint64_t>(got);
    left -= static_cast<std::uint64_t>(got);
  }
  beast::get_lowest_layer(m_stream).expires_never();
  co_return true;
}

asio::awaitable<void> HttpSession::refuse(HttpRequest& req, int status) {
  // The clock starts here, so the recorded time covers the refusal alone, not the reading before
  // it.
  const auto started = Clock::now();
  const HttpResponse res = JsonReply::error(ApiError::forStatus(status));
  // Never kept alive: an unread body may follow, and the next request's start could not be found.
  const bool sent = co_await send(req, res, false);
  finished(req, status, Clock::now() - started);
  if (sent) co_await lingeringClose();
}

asio::awaitable<void> HttpSession::lingeringClose() {
  auto& tcp = beast::get_lowest_layer(m_stream);
  boost::system::error_code ignored;
  // Closing a socket with unread input makes TCP send a reset, which can destroy the reply before
  // the client has read it. So only the sending side ends here, and incoming bytes are read, still
  // encrypted, and dropped.
  tcp.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  // Set once, so a client that keeps sending is cut off after this time or after kLingerBytes,
  // whichever comes first.
  tcp.expires_after(kLingerTime);
  std::vector<char> scratch(16 * 1024);
  std::size_t drained = 0;
  while (drained < kLingerBytes) {
    auto [ec, n] = co_await tcp.async_read_some(asio::buffer(scratch), kTuple);
    if (ec) break;
    drained += n;
  }
}

}  // namespace service
