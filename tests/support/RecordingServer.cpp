/*
 * An HTTPS server for tests that keeps the raw bytes of a request beside httplib's parsed form.
 * For an accepted connection, process_and_close_socket() does the TLS handshake and lets httplib
 * read through a RecordingStream; the handler then stores the request and calls the current
 * responder. Handlers and the test run on different threads, so m_mutex guards the responder, the
 * stored requests and the stopping flag.
 */
#include "RecordingServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

struct CtxFree { void operator()(SSL_CTX* c) const { SSL_CTX_free(c); } };
struct SslFree { void operator()(SSL* s) const { SSL_free(s); } };

// httplib hands a handler just the parsed request; this lets record() reach the bytes of the
// connection being served, since the handler runs on the same thread.
thread_local std::string* t_connectionBytes = nullptr;

// TLS over one accepted socket, keeping a copy of everything read.
class RecordingStream : public httplib::Stream {
 public:
  RecordingStream(SSL* ssl, socket_t sock, std::string& bytes) : m_ssl(ssl), m_sock(sock), m_bytes(bytes) {}
  // Polling the socket would miss bytes that OpenSSL has already decrypted and buffered, so read()
  // is left to block, up to the receive limit set on the socket.
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const int n = SSL_read(m_ssl, ptr, static_cast<int>(size));
    if (n <= 0) return -1;
    m_bytes.append(ptr, static_cast<size_t>(n));
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    const int n = SSL_write(m_ssl, ptr, static_cast<int>(size));
    return n <= 0 ? -1 : n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = "127.0.0.1", port = 0; }
  void get_local_ip_and_port(std::string& ip, int& port) const override { ip = "127.0.0.1", port = 0; }
  socket_t socket() const override { return m_sock; }

 private:
  SSL* m_ssl;
  socket_t m_sock;
  std::string& m_bytes;
};

}  // namespace

struct RecordingServer::Context {
  std::unique_ptr<SSL_CTX, CtxFree> ctx;
};

std::string RecordedRequest::requestLine() const { return raw.substr(0, raw.find("\r\n")); }

// Keeps the order, spelling and duplicates as sent. Needs a raw text that contains the blank line
// after the headers.
std::vector<std::pair<std::string, std::string>> RecordedRequest::headers() const {
  std::vector<std::pair<std::string, std::string>> out;
  const auto end = raw.find("\r\n\r\n");
  std::size_t pos = raw.find("\r\n") + 2;
  // For the last header eol equals end, so pos moves past end and the loop stops. With no headers,
  // as in "GET / HTTP/1.1" and a blank line, end is 14 and pos starts at 16.
  while (pos < end) {
    const auto eol = raw.find("\r\n", pos);
    const std::string line = raw.substr(pos, eol - pos);
    const auto colon = line.find(':');
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.erase(0, 1);
    out.emplace_back(line.substr(0, colon), value);
    pos = eol + 2;
  }
  return out;
}

// The body as it came over the wire: a chunked one still has its chunk sizes here, unlike the
// parsed body.
std::string RecordedRequest::rawBody() const { return raw.substr(raw.find("\r\n\r\n") + 4); }

RecordingServer::RecordingServer(const TestCertificate& certificate) : m_tls(std::make_unique<Context>()) {
  m_tls->ctx.reset(SSL_CTX_new(TLS_server_method()));
  if (!m_tls->ctx || SSL_CTX_use_certificate_file(m_tls->ctx.get(), certificate.certFile().c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(m_tls->ctx.get(), certificate.keyFile().c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("test server: TLS set-up failed");
  m_responder = [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); };
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    // Recorded before the responder runs, so a test can see a request whose reply is still held
    // back.
    record(req);
    Responder responder;
    {
      // Copied under the lock but called outside it: holdUntilStopped() takes the same mutex, and
      // a slow reply must not block requests() or setResponder().
      const std::lock_guard lock(m_mutex);
      responder = m_responder;
    }
    responder(req, res);
  };
  Get(".*", handler);
  Post(".*", handler);
  m_port = bind_to_any_port("127.0.0.1");
  if (m_port <= 0) throw std::runtime_error("test server: no port");
  m_acceptLoop.spawn([this] { listen_after_bind(); });
  // stop() is a no-op until the accept loop runs, and a server stopped too early would never end.
  if (!testsupport::waitUntil([this] { return is_running(); }, testsupport::kWaitGuard,
                              std::chrono::milliseconds(1)))
    throw std::runtime_error("test server: the accept loop never started");
}

// Held responders are released first, because the accept loop cannot finish while a handler still
// waits; the join then keeps the members alive until the loop has ended.
RecordingServer::~RecordingServer() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_released.notify_all();
  stop();
  m_acceptLoop.joinAll();
}

void RecordingServer::setResponder(Responder responder) {
  const std::lock_guard lock(m_mutex);
  m_responder = std::move(responder);
}

std::vector<RecordedRequest> RecordingServer::requests() const {
  const std::lock_guard lock(m_mutex);
  return m_requests;
}

// Returns at once when the server is already stopping, and gives up after the guard.
void RecordingServer::holdUntilStopped() {
  std::unique_lock lock(m_mutex);
  m_released.wait_for(lock, testsupport::kWaitGuard, [this] { return m_stopping; });
}

void RecordingServer::record(const httplib::Request& request) {
  RecordedRequest r;
  r.raw = t_connectionBytes ? *t_connectionBytes : std::string();
  r.method = request.method;
  r.target = request.target;
  r.path = request.path;
  r.params = request.params;
  r.body = request.body;
  const std::lock_guard lock(m_mutex);
  m_requests.push_back(std::move(r));
}

bool RecordingServer::process_and_close_socket(socket_t sock) {
  // A client that never speaks must not hold the server's shutdown.
  timeval limit{5, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  bool ok = false;
  const std::unique_ptr<SSL, SslFree> ssl(SSL_new(m_tls->ctx.get()));
  if (ssl && SSL_set_fd(ssl.get(), sock) == 1 && SSL_accept(ssl.get()) == 1) {
    std::string bytes;
    t_connectionBytes = &bytes;
    RecordingStream stream(ssl.get(), sock, bytes);
    bool closed = false;
    // The true closes the connection after one request, so the bytes never mix two requests.
    ok = process_request(stream, true, closed, [](httplib::Request&) {});
    // bytes is about to go out of scope, and the thread may serve another connection later.
    t_connectionBytes = nullptr;
    SSL_shutdown(ssl.get());
  }
  // OpenSSL's error queue belongs to the thread; leftovers could be taken for errors of its next
  // connection.
  ERR_clear_error();
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

// Bound but never listening, so the kernel refuses connections while no other process can take the
// port. Port 0 lets the kernel choose, and getsockname() reads the choice back.
RefusingPort::RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // The destructor does not run when the constructor throws, so the socket is closed here.
    if (m_fd >= 0) ::close(m_fd);
    throw std::runtime_error("no port to refuse connections on");
  }
  m_port = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() { ::close(m_fd); }

std::string refusedMcmUrl() {
  // Static, so the port stays reserved until the program exits and each call returns the same URL.
  static const RefusingPort refused;
  return "https://127.0.0.1:" + std::to_string(refused.port()) + "/mcm/api";
}
