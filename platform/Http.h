#pragma once
// HTTP requests on libcurl's multi interface, driven once per tick on the main thread (an engine
// pump, or pumpAll() where there is no engine). No thread of ours. A request is sent the moment it
// is made and always completes: with a reply, or with an error once a time limit runs out.
// In the browser the same requests go through the page's XMLHttpRequest (platform/web/HttpFetch).
//
// Settings (Config::current()): ca_file (extra CA bundle, e.g. for a local service; certificates
// are verified in every case), http_connect_timeout_ms (default 10000), http_total_timeout_ms
// (default 30000), http_max_reply_bytes (default 262144: every reply the game needs is a few KiB;
// a reply whose headers and body together grow past it is cut off as a transport failure, so a
// hostile or broken server cannot make the game hold or log megabytes).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Routine.h"

namespace platform {

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};
// Sent in this order.
using HttpHeaders = std::vector<HttpHeader>;

struct HttpSettings {
  std::string caFile;
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;
  std::size_t maxReplyBytes = 256 * 1024;
  static HttpSettings fromConfig();
};

class HttpRequest : public Pollable {
 public:
  // POST with `body`, GET without. The settings come from Config::current() unless given.
  static std::unique_ptr<HttpRequest> send(std::string url, std::optional<std::string> body,
                                           HttpHeaders headers);
  static std::unique_ptr<HttpRequest> send(std::string url, std::optional<std::string> body,
                                           HttpHeaders headers, const HttpSettings& settings);

  // Advances every transfer of the process and completes those that are over.
  static void pumpAll();
  // Transfers in flight (tests, and the pump's quick way out).
  static std::size_t inFlight();

  // Made only through send(); public for std::make_unique.
  struct Key {
   private:
    friend class HttpRequest;
    Key() = default;
  };
  explicit HttpRequest(Key);
  ~HttpRequest() override;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  bool isDone() const override { return m_done; }

  const std::string& url() const { return m_url; }  // as it went on the wire
  const char* method() const { return m_post ? "POST" : "GET"; }

  // Once done: present for a transport failure (no reply, a refused certificate, a time limit, a
  // reply cut off, a reply past maxReplyBytes) or for a status of 400 and above.
  const std::optional<std::string>& error() const { return m_error; }
  bool transportFailed() const { return m_transportFailed; }
  long status() const { return m_status; }  // 0 when no reply came
  // In the order received; names as the server wrote them.
  // The first value of that header, the name compared without regard to case.
  std::optional<std::string> responseHeader(std::string_view name) const;
  // The body as text; empty after a transport failure, since a cut-off body is no reply.
  const std::string& text() const { return m_text; }

  // Percent-encodes the characters an address cannot carry as they are (controls, blank, quotes,
  // braces, < > \ ^ ` | and every non-ASCII byte); everything else stays as it is.
  static std::string encodeAddress(std::string_view url);
  // The text as one path segment: every byte but ASCII letters, digits, '-' and '_' as %XX, so
  // '/', '?', '#' and even the dots of ".." cannot reach beyond it (the client itself would
  // resolve a ".." that stood as it is).
  static std::string encodePathSegment(std::string_view text);

 private:
  class Transfer;  // the backend's own state of one transfer
  void finish(int code);  // code: the backend's outcome (curl's result code; the fetch's status)
  friend class HttpMulti;

  std::string m_url;
  bool m_post = false;
  std::optional<std::string> m_body;
  std::unique_ptr<Transfer> m_transfer;
  bool m_done = false;
  bool m_transportFailed = false;
  std::optional<std::string> m_error;
  long m_status = 0;
  HttpHeaders m_responseHeaders;
  std::string m_text;
};

}  // namespace platform
