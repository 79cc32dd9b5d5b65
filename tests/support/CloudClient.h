#pragma once
// A test client of the service over real HTTPS (libcurl, certificate verified against the dev CA file).
// One client keeps one connection alive; use one per thread.
#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace servicetest {

struct Reply {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // of the final response, as received
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
  // The first value of that header, the name compared without regard to case; nothing if absent.
  std::optional<std::string> header(const std::string& name) const;
};

struct AppHeaders {
  std::optional<std::string> appId;  // absent: header not sent
  std::optional<std::string> appKey;
};

class CloudClient {
 public:
  CloudClient(std::string baseUrl, std::string caFile, std::string appId, std::string appKey);

  // Requests below the base URL with freshly signed application headers.
  Reply get(const std::string& path, const std::vector<std::string>& headers = {});
  Reply post(const std::string& path, const std::string& body, const std::vector<std::string>& headers = {});
  // Full control: any method, any application headers, an absolute URL.
  Reply send(const std::string& method, const std::string& url, const std::string& body, const AppHeaders& app,
             const std::vector<std::string>& headers);

  // From now on every request goes over this Unix socket (a load balancer's), each on a new connection.
  void throughUnixSocket(std::string path) { m_unixSocket = std::move(path); }

  AppHeaders signedNow() const;
  AppHeaders signedAt(std::int64_t t) const;
  const std::string& baseUrl() const { return m_baseUrl; }
  // "?filter=" and the filter, percent-encoded as the game's HTTP facility sends it.
  static std::string filter(const std::string& json);

 private:
  struct Cleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
  };
  std::string m_baseUrl;
  std::string m_caFile;
  std::string m_appId;
  std::string m_appKey;
  std::string m_unixSocket;
  std::unique_ptr<CURL, Cleanup> m_curl;
};

}  // namespace servicetest
