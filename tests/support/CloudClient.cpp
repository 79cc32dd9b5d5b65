/*
 * Sends requests through one reused libcurl handle and gathers status, body and headers into a
 * Reply. get() and post() prefix the base URL, sign the application headers for the present moment
 * and hand over to send(), which clears the previous request's options and sets its own. A failed
 * transfer throws, while an HTTP error status is returned like any other in Reply::status.
 */
#include "CloudClient.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "service/api/SignedKeyCheck.h"
#include "service/http/WallClock.h"

namespace servicetest {
namespace {

struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl may deliver a body in several pieces, so each is appended. Returning a count other than
// the one received would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* out) {
  auto& headers = *static_cast<std::vector<std::pair<std::string, std::string>>*>(out);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();  // an interim response came first
  } else if (const auto colon = line.find(':'); colon != std::string::npos) {
    // "ETag:  abc" becomes the name "ETag" and the value "abc"; a header with nothing after its
    // colon keeps an empty value. The blank line that ends the headers has no colon and is passed
    // over.
    const auto start = line.find_first_not_of(' ', colon + 1);
    headers.emplace_back(line.substr(0, colon), start == std::string::npos ? "" : line.substr(start));
  }
  return size * count;
}

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is defined for unsigned char values and EOF, so a negative char has to be
           // converted first.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> Reply::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (sameName(n, name)) return v;
  return std::nullopt;
}

CloudClient::CloudClient(std::string baseUrl, std::string caFile, std::string appId, std::string appKey)
    : m_baseUrl(std::move(baseUrl)),
      m_caFile(std::move(caFile)),
      m_appId(std::move(appId)),
      m_appKey(std::move(appKey)),
      m_curl(curl_easy_init()) {
  if (!m_curl) throw std::runtime_error("curl_easy_init failed");
}

// t is in milliseconds, as signedNow() passes it; another value gives headers signed for a
// different moment.
AppHeaders CloudClient::signedAt(std::int64_t t) const {
  return {m_appId, service::SignedKeyCheck::sign(m_appId, m_appKey, t)};
}

AppHeaders CloudClient::signedNow() const { return signedAt(service::nowUtcMs()); }

Reply CloudClient::get(const std::string& path, const std::vector<std::string>& headers) {
  return send("GET", m_baseUrl + path, "", signedNow(), headers);
}

Reply CloudClient::post(const std::string& path, const std::string& body, const std::vector<std::string>& headers) {
  return send("POST", m_baseUrl + path, body, signedNow(), headers);
}

Reply CloudClient::send(const std::string& method, const std::string& url, const std::string& body,
                        const AppHeaders& app, const std::vector<std::string>& headers) {
  CURL* c = m_curl.get();
  // The reset drops leftovers such as NOBODY after a HEAD and the pointers to the last Reply, but
  // keeps open connections, so keep-alive still works.
  curl_easy_reset(c);
  std::unique_ptr<curl_slist, SlistFree> list;
  // Appending to an empty list creates its head, so ownership is released and taken back on each
  // call.
  auto add = [&list](const std::string& h) { list.reset(curl_slist_append(list.release(), h.c_str())); };
  add("Content-Type: application/json");
  if (app.appId) add("X-APICloud-AppId: " + *app.appId);
  if (app.appKey) add("X-APICloud-AppKey: " + *app.appKey);
  for (const auto& h : headers) add(h);

  Reply reply;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CAINFO, m_caFile.c_str());
  if (!m_unixSocket.empty()) {
    curl_easy_setopt(c, CURLOPT_UNIX_SOCKET_PATH, m_unixSocket.c_str());
    // FRESH_CONNECT refuses a connection kept from before and FORBID_REUSE closes this one
    // afterwards; both are needed for one connection per request.
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  }
  // libcurl does not copy the list, so it has to live until curl_easy_perform returns.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply.headers);
  // Paths as written: the tests send "/../" on purpose.
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 30000L);
  if (method == "POST") {
    // The body is not copied either. Its explicit size lets it contain zero bytes, which would
    // otherwise end it early.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else if (method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    // This changes just the method name; the body argument is sent with POST alone.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) throw std::runtime_error(std::string("request failed: ") + curl_easy_strerror(rc));
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

std::string CloudClient::filter(const std::string& json) {
  // Bytes other than letters, digits and "-._~" become %XX, so {"a":1} gives
  // ?filter=%7B%22a%22%3A1%7D. The result is libcurl's memory and is returned with curl_free.
  char* escaped = curl_easy_escape(nullptr, json.c_str(), static_cast<int>(json.size()));
  const std::string out = "?filter=" + std::string(escaped);
  curl_free(escaped);
  return out;
}

}  // namespace servicetest
