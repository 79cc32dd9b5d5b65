#pragma once
// The data interface under /mcm/api: records of the "user" class (create, read, exists, update, delete,
// query) and the user's login and logout. Every request under the base path must carry valid
// application headers.
#include <string>

#include <nlohmann/json.hpp>

#include "service/http/LoginThrottle.h"
#include "service/http/PasswordHasher.h"
#include "service/http/SignedKeyCheck.h"
#include "service/store/Store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace service {

class ApiError;
class Metrics;

class CloudApi {
 public:
  static constexpr const char* kBasePath = "/mcm/api";
  static constexpr std::int64_t kTokenTtlSeconds = 14LL * 24 * 3600;

  // What the service refuses beyond the application key, which every copy of the game holds.
  struct ClientRules {
    int loginFailuresPerMinute = 20;
    bool trustForwardedFor = false;
  };

  // Counts into metrics when given (it outlives the API).
  CloudApi(Store& store, SignedKeyCheck keys, ClientRules rules, PasswordHasher hasher = PasswordHasher(),
           Metrics* metrics = nullptr);

  // Routes, the header check, the request log and error objects for every failure; with serveMetrics,
  // GET /metrics too (no signature needed, as a scraper has none).
  void install(httplib::Server& server, bool serveMetrics = false);
  void countStoreError() const;

  // False (with a 401 reply) when the application headers do not verify.
  bool authorised(const httplib::Request& req, httplib::Response& res) const;
  // The client's address: the peer's, or the proxy's X-Forwarded-For when trusted.
  std::string clientAddress(const httplib::Request& req) const;

 private:
  void create(const httplib::Request& req, httplib::Response& res);
  void read(const httplib::Request& req, httplib::Response& res);
  void exists(const httplib::Request& req, httplib::Response& res);
  void overridden(const httplib::Request& req, httplib::Response& res);
  void update(const std::string& id, const nlohmann::json& body, httplib::Response& res);
  void remove(const httplib::Request& req, httplib::Response& res);
  void query(const httplib::Request& req, httplib::Response& res);
  void login(const httplib::Request& req, httplib::Response& res);
  void logout(const httplib::Request& req, httplib::Response& res);

  Store& m_store;
  const SignedKeyCheck m_keys;
  const bool m_trustForwardedFor;
  const LoginThrottle m_loginThrottle;
  const PasswordHasher m_hasher;
  Metrics* const m_metrics;
};

}  // namespace service
