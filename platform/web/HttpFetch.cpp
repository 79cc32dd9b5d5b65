// The browser's transport of HttpRequest: emscripten's fetch, which is the page's XMLHttpRequest.
// The browser runs the transfer and calls back on the main thread between two of our ticks, so a
// request is done the moment its callback has run; the pump has nothing to drive.
//
// What the browser decides for us: certificates (the page's own trust, no ca_file), the connect
// time limit (only the total one can be set), and which response headers a page may read from
// another origin (the service names X-Error-Code in Access-Control-Expose-Headers).
#include "platform/Http.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

extern "C" {
// web/library.js: tells the console why, where the browser hides it (a cross-origin refusal).
void orbit_no_reply(const char* url);
}

namespace platform {

class HttpRequest::Transfer {
 public:
  emscripten_fetch_t* fetch = nullptr;
  std::size_t maxReplyBytes = 0;
  bool inFlight = false;
};

// Counts the transfers in flight; the browser does the rest.
class HttpMulti {
 public:
  static HttpMulti& instance() {
    static HttpMulti multi;
    return multi;
  }
  void started() { ++m_inFlight; }
  void ended() { --m_inFlight; }
  std::size_t inFlight() const { return m_inFlight; }

  static void onDone(emscripten_fetch_t* fetch) {
    auto* const owner = static_cast<HttpRequest*>(fetch->userData);
    if (!owner) {
      // Its request was released while the browser still ran it (see ~HttpRequest).
      emscripten_fetch_close(fetch);
      return;
    }
    // The browser may refuse a request inside emscripten_fetch itself, before send() holds it.
    owner->m_transfer->fetch = fetch;
    owner->finish(fetch->status);
  }

 private:
  std::size_t m_inFlight = 0;
};

namespace {

// "Name: value\r\n" lines as XMLHttpRequest gives them (names in lower case).
HttpHeaders parseHeaderLines(std::string_view raw) {
  HttpHeaders headers;
  while (!raw.empty()) {
    const auto end = raw.find('\n');
    std::string_view line = raw.substr(0, end);
    raw = end == std::string_view::npos ? std::string_view{} : raw.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
  }
  return headers;
}

}  // namespace

std::unique_ptr<HttpRequest> HttpRequest::send(std::string url, std::optional<std::string> body,
                                               HttpHeaders headers, const HttpSettings& settings) {
  auto request = std::make_unique<HttpRequest>(Key{});
  request->m_url = encodeAddress(url);
  request->m_post = body.has_value();
  request->m_body = std::move(body);
  request->m_transfer = std::make_unique<Transfer>();
  request->m_transfer->maxReplyBytes = settings.maxReplyBytes;

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, request->m_post ? "POST" : "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(settings.totalTimeoutMs);
  attr.onsuccess = &HttpMulti::onDone;
  attr.onerror = &HttpMulti::onDone;
  attr.userData = request.get();
  // Name, value, name, value, ..., null; emscripten copies them before fetch returns.
  std::vector<const char*> pairs;
  for (const HttpHeader& h : headers) {
    pairs.push_back(h.name.c_str());
    pairs.push_back(h.value.c_str());
  }
  pairs.push_back(nullptr);
  attr.requestHeaders = pairs.data();
  if (request->m_post) {
    attr.requestData = request->m_body->data();
    attr.requestDataSize = request->m_body->size();
  }
  HttpMulti::instance().started();
  request->m_transfer->inFlight = true;
  emscripten_fetch_t* const fetch = emscripten_fetch(&attr, request->m_url.c_str());
  if (!fetch) {
    request->m_transfer->inFlight = false;
    HttpMulti::instance().ended();
    throw std::runtime_error("HTTP: the browser could not start the request");
  }
  request->m_transfer->fetch = fetch;
  return request;
}

void HttpRequest::pumpAll() {}
std::size_t HttpRequest::inFlight() { return HttpMulti::instance().inFlight(); }

HttpRequest::HttpRequest(Key) {}

HttpRequest::~HttpRequest() {
  if (!m_transfer || !m_transfer->fetch) return;
  if (m_transfer->inFlight) {
    // Closing a fetch in flight does not stop the browser's request, which would later write into
    // the freed record; it is left to finish (every request has a time limit) and closed then.
    m_transfer->fetch->userData = nullptr;
    HttpMulti::instance().ended();
    return;
  }
  emscripten_fetch_close(m_transfer->fetch);
}

void HttpRequest::finish(int code) {
  Transfer& t = *m_transfer;
  t.inFlight = false;
  HttpMulti::instance().ended();
  emscripten_fetch_t* const fetch = t.fetch;
  m_status = code;
  const std::size_t headerBytes = emscripten_fetch_get_response_headers_length(fetch);
  if (headerBytes > 0) {
    std::string raw(headerBytes + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
    raw.resize(std::strlen(raw.c_str()));
    m_responseHeaders = parseHeaderLines(raw);
  }
  const std::size_t bodyBytes = fetch->data ? static_cast<std::size_t>(fetch->numBytes) : 0;
  if (code != 0 && headerBytes + bodyBytes > t.maxReplyBytes) {
    // The browser has read it all by now; the bound still keeps it out of the game, as on the desktop.
    m_transportFailed = true;
    m_error = "the reply is larger than " + std::to_string(t.maxReplyBytes) + " bytes";
    m_responseHeaders.clear();
  } else if (code == 0) {
    // No reply the page may read: no connection, a refused certificate, the time limit, or a
    // service that does not allow this page's origin. The browser does not tell which.
    m_transportFailed = true;
    m_error = "no reply from " + m_url + " (network, certificate, time limit or cross-origin refusal)";
    m_responseHeaders.clear();
    orbit_no_reply(m_url.c_str());
  } else {
    if (bodyBytes > 0) m_text.assign(fetch->data, bodyBytes);
    if (m_status >= 400) m_error = "HTTP status " + std::to_string(m_status);
  }
  m_done = true;
}

}  // namespace platform
