#pragma once
// An HTTPS server on 127.0.0.1 and a free port for one test: cpp-httplib does the HTTP, our own
// TLS layer underneath records every byte that each request brings, so tests can check the exact
// request line, header order and body.
#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "TestCertificate.h"
#include "TestThreads.h"

struct RecordedRequest {
  std::string raw;      // request line, headers and body, as they came over the wire
  std::string method;
  std::string target;   // the request target as sent (still percent-encoded)
  std::string path;     // decoded by httplib
  httplib::Params params;
  std::string body;

  std::string requestLine() const;
  // Header lines of the raw request, in order, as (name, value).
  std::vector<std::pair<std::string, std::string>> headers() const;
  std::string rawBody() const;
};

class RecordingServer : public httplib::Server {
 public:
  using Responder = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit RecordingServer(const TestCertificate& certificate);
  ~RecordingServer() override;

  void setResponder(Responder responder);
  int port() const { return m_port; }
  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(m_port); }

  std::vector<RecordedRequest> requests() const;
  // For a responder that must never answer: blocks until the server stops (or, as a guard against
  // a test that never ends it, for a few minutes).
  void holdUntilStopped();

 private:
  bool process_and_close_socket(socket_t sock) override;
  void record(const httplib::Request& request);

  struct Context;
  std::unique_ptr<Context> m_tls;
  Responder m_responder;
  mutable std::mutex m_mutex;
  std::condition_variable m_released;
  bool m_stopping = false;
  std::vector<RecordedRequest> m_requests;
  int m_port = 0;
  testsupport::TestThreads m_acceptLoop;
};

// The service address of a game that must find no service: a port refused for as long as the test
// process lives, so that nothing another process listens on can answer in its place.
std::string refusedMcmUrl();

// A port on 127.0.0.1 that refuses connections for as long as this object lives: a socket bound to it
// that never listens, so no other process can take the port in the meantime.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
};
