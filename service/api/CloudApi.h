#pragma once
// The data interface under /mcm/api: records of the "user" class (create, read, exists, update, delete,
// query) and the user's login and logout, and /healthz. Every request under the base path must carry
// valid application headers. Only routes: the transport is elsewhere.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "service/api/HashPool.h"
#include "service/http/ApiBasePath.h"
#include "service/http/HttpRoutes.h"
#include "service/api/LoginThrottle.h"
#include "service/api/PasswordHasher.h"
#include "service/api/RegistrationThrottle.h"
#include "service/api/SignedKeyCheck.h"
#include "service/api/TopReplyCache.h"
#include "service/store/Store.h"

namespace service {

class Metrics;

class CloudApi {
 public:
  static constexpr const char* kBasePath = kApiBasePath;
  static constexpr std::int64_t kTokenTtlSeconds = 14LL * 24 * 3600;

  // What the service refuses beyond the application key, which every copy of the game holds. The
  // forwarded address is taken (or not) by the routes, into HttpRequest::clientAddress.
  struct ClientRules {
    int loginFailuresPerMinute = 20;
    int registrationsPerHour = 20;
  };

  // Passwords are hashed and checked on hashing; topLifetime as TopReplyCache's. Counts into metrics
  // when given (it outlives the API).
  CloudApi(Store& store, SignedKeyCheck keys, ClientRules rules, HashPool& hashing, std::chrono::milliseconds topLifetime,
           PasswordHasher hasher = PasswordHasher(), Metrics* metrics = nullptr);

  // Adds the routes, each with the header check and an error object for every failure; with
  // serveMetrics, GET /metrics too (no signature needed, as a scraper has none).
  void install(HttpRoutes& routes, bool serveMetrics = false);

  // False when the application headers do not verify.
  bool authorised(const HttpRequest& req) const;

 private:
  using Route = HttpResponse (CloudApi::*)(const HttpRequest&);
  HttpRoutes::Handler guarded(Route route);

  HttpResponse health(const HttpRequest& req);
  HttpResponse create(const HttpRequest& req);
  HttpResponse read(const HttpRequest& req);
  HttpResponse exists(const HttpRequest& req);
  HttpResponse overridden(const HttpRequest& req);
  HttpResponse update(const std::string& id, const nlohmann::json& body);
  HttpResponse remove(const HttpRequest& req);
  HttpResponse query(const HttpRequest& req);
  HttpResponse login(const HttpRequest& req);
  HttpResponse logout(const HttpRequest& req);

  Store& m_store;
  const SignedKeyCheck m_keys;
  const LoginThrottle m_loginThrottle;
  const RegistrationThrottle m_registrationThrottle;
  HashPool& m_hashing;
  TopReplyCache m_top;
  const PasswordHasher m_hasher;
  Metrics* const m_metrics;
};

}  // namespace service
