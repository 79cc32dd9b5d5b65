// The libcurl transport of HttpRequest: the desktop build's.
#include "platform/Http.h"

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/Engine.h"

namespace platform {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// Lives as long as the engine holds the pump; its death tells us the engine is gone.
struct PumpToken {
  const Engine* engine;
};

}  // namespace

// The one multi handle of the process and the engines whose ticks drive it.
class HttpMulti {
 public:
  static HttpMulti& instance() {
    static HttpMulti multi;
    return multi;
  }

  void add(CURL* easy) {
    attachToEngine();
    if (curl_multi_add_handle(m_multi.get(), easy) != CURLM_OK)
      throw std::runtime_error("HTTP: could not start the transfer");
    ++m_inFlight;
    pump();  // the request leaves now, not at the next tick
  }

  void remove(CURL* easy) {
    curl_multi_remove_handle(m_multi.get(), easy);
    --m_inFlight;
  }

  void pump() {
    if (m_inFlight == 0) return;
    int running = 0;
    curl_multi_perform(m_multi.get(), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi.get(), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      const CURLcode code = msg->data.result;
      char* owner = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
      remove(easy);
      reinterpret_cast<HttpRequest*>(owner)->finish(code);
    }
  }

  std::size_t inFlight() const { return m_inFlight; }

 private:
  HttpMulti() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("HTTP: curl init failed");
    m_multi.reset(curl_multi_init());
    if (!m_multi) throw std::runtime_error("HTTP: curl multi init failed");
  }
  ~HttpMulti() {
    m_multi.reset();
    curl_global_cleanup();
  }

  // Makes sure the current engine pumps us once per tick; engines come and go in tests.
  void attachToEngine() {
    if (!Engine::exists()) return;
    Engine& engine = Engine::current();
    std::erase_if(m_tokens, [](const std::weak_ptr<PumpToken>& t) { return t.expired(); });
    for (const auto& weak : m_tokens)
      if (const auto token = weak.lock(); token && token->engine == &engine) return;
    auto token = std::make_shared<PumpToken>(PumpToken{&engine});
    m_tokens.push_back(token);
    engine.addPump([token] { HttpMulti::instance().pump(); });
  }

  Multi m_multi;
  std::size_t m_inFlight = 0;
  std::vector<std::weak_ptr<PumpToken>> m_tokens;
};

namespace {

// Where the reply goes as it arrives, and the bound on how much of it is taken: headers and body
// count together, interim responses included.
struct ReplySink {
  std::string* text = nullptr;
  HttpHeaders* headers = nullptr;
  std::size_t limit = 0;
  std::size_t received = 0;
  bool overLimit = false;

  // False once the reply has grown past the limit; curl then ends the transfer with a failure.
  bool take(std::size_t bytes) {
    if (bytes > limit - received) {
      overLimit = true;
      return false;
    }
    received += bytes;
    return true;
  }
};

}  // namespace

class HttpRequest::Transfer {
 public:
  Easy easy;
  HeaderList headers;
  std::array<char, CURL_ERROR_SIZE> errorText{};
  ReplySink sink;
  bool inMulti = false;
};

namespace {

// A return value other than the byte count makes curl end the transfer (CURLE_WRITE_ERROR).
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<ReplySink*>(user);
  if (!sink.take(size * count)) return 0;
  sink.text->append(data, size * count);
  return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<ReplySink*>(user);
  if (!sink.take(size * count)) return 0;
  auto& headers = *sink.headers;
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    headers.clear();  // a new response (after an interim one): only the final one counts
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    headers.push_back({trim(line.substr(0, colon)), trim(line.substr(colon + 1))});
  }
  return size * count;
}

void appendHeader(HeaderList& list, const std::string& line) {
  curl_slist* const head = curl_slist_append(list.get(), line.c_str());
  if (!head) throw std::runtime_error("HTTP: out of memory for headers");
  (void)list.release();  // the same list, now one longer
  list.reset(head);
}

}  // namespace

std::unique_ptr<HttpRequest> HttpRequest::send(std::string url, std::optional<std::string> body,
                                               HttpHeaders headers, const HttpSettings& settings) {
  HttpMulti& multi = HttpMulti::instance();  // curl's global set-up comes before the first handle
  auto request = std::make_unique<HttpRequest>(Key{});
  request->m_url = encodeAddress(url);
  request->m_post = body.has_value();
  request->m_body = std::move(body);
  request->m_transfer = std::make_unique<Transfer>();
  Transfer& t = *request->m_transfer;
  t.easy.reset(curl_easy_init());
  if (!t.easy) throw std::runtime_error("HTTP: curl easy init failed");
  CURL* easy = t.easy.get();

  for (const HttpHeader& h : headers) {
    // "Name;" is curl's way to send a header whose value is empty ("Name:" would drop it).
    const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    appendHeader(t.headers, line);
  }
  // No "Expect: 100-continue" round trip: the bodies are small and the order of bytes is ours.
  appendHeader(t.headers, "Expect:");

  curl_easy_setopt(easy, CURLOPT_URL, request->m_url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(request.get()));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers.get());
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText.data());
  t.sink = ReplySink{&request->m_text, &request->m_responseHeaders, settings.maxReplyBytes};
  // A declared length past the bound is refused before any of the body comes.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxReplyBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t.sink);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t.sink);
  if (request->m_post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->m_body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->m_body->data());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  t.inMulti = true;
  multi.add(easy);
  return request;
}

void HttpRequest::pumpAll() { HttpMulti::instance().pump(); }
std::size_t HttpRequest::inFlight() { return HttpMulti::instance().inFlight(); }

HttpRequest::HttpRequest(Key) {}

HttpRequest::~HttpRequest() {
  if (m_transfer && m_transfer->inMulti) HttpMulti::instance().remove(m_transfer->easy.get());
}

void HttpRequest::finish(int code) {
  const auto curlCode = static_cast<CURLcode>(code);
  Transfer& t = *m_transfer;
  t.inMulti = false;
  curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &m_status);
  if (curlCode != CURLE_OK) {
    m_transportFailed = true;
    std::string message = curl_easy_strerror(curlCode);
    if (t.errorText[0] != '\0') message += std::string(": ") + t.errorText.data();
    if (t.sink.overLimit || curlCode == CURLE_FILESIZE_EXCEEDED)
      message = "the reply is larger than " + std::to_string(t.sink.limit) + " bytes (" + message + ")";
    m_error = std::move(message);
    m_text.clear();
    m_text.shrink_to_fit();  // what was taken of an oversized reply is not kept
  } else if (m_status >= 400) {
    m_error = "HTTP status " + std::to_string(m_status);
  }
  m_done = true;
}

}  // namespace platform
