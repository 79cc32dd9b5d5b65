#pragma once
// The data interface under /mcm/api: records of the "user" class (create, read, exists, update, delete,
// query) and the user's login and logout, and /healthz. Every request under the base path must carry
// valid application headers. Only routes: the transport is elsewhere.
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "service/api/HashPool.h"
#include "service/api/LoginThrottle.h"
#include "service/api/PasswordHasher.h"
#include "service/api/RunReplyCache.h"
#include "service/api/RegistrationThrottle.h"
#include "service/api/RunVerifier.h"
#include "service/api/SignedKeyCheck.h"
#include "service/api/TopReplyCache.h"
#include "service/http/ApiBasePath.h"
#include "service/http/HttpRoutes.h"
#include "service/store/Store.h"

namespace service {

class Metrics;

class CloudApi {
 public:
  static constexpr const char* kBasePath = kApiBasePath;
  static constexpr std::int64_t kTokenTtlSeconds = 14LL * 24 * 3600;
  // The best runs' records kept ready for watching: a few hundred of the largest, thousands of most.
  static constexpr std::size_t kRunCacheBytes = 16 * 1024 * 1024;

  // What the service refuses beyond the application key, which every copy of the game holds. The
  // forwarded address is taken (or not) by the routes, into HttpRequest::clientAddress.
  struct ClientRules {
    int loginFailuresPerMinute = 20;
    int registrationsPerHour = 20;
    // Every copy of the game holds the application key, so only a session token of the record's
    // owner proves who writes. Off: the old rule, for clients that send no token.
    bool updatesNeedOwner = true;
    // Only a replayed run puts a score on the leaderboard; a plain update's score is not shown.
    bool leaderboardVerified = true;
  };

  // Passwords are hashed and checked on hashing; topLifetime as TopReplyCache's. Counts into metrics
  // when given (it outlives the API).
  CloudApi(Store& store, SignedKeyCheck keys, ClientRules rules, HashPool& hashing, std::chrono::milliseconds topLifetime,
           PasswordHasher hasher = PasswordHasher(), Metrics* metrics = nullptr);

  // Adds the routes, each with the header check and an error object for every failure. (GET /metrics
  // has a listener of its own, off the API's port.)
  void install(HttpRoutes& routes);

  // The replays of uploaded runs (it outlives the API); without one, runs get 503.
  void useVerifier(RunVerifier& verifier) { m_verifier = &verifier; }

  // False when the application headers do not verify.
  bool authorised(const HttpRequest& req) const;

 private:
  using Route = HttpResponse (CloudApi::*)(const HttpRequest&);
  using QuickRoute = std::optional<HttpResponse> (CloudApi::*)(const HttpRequest&);
  HttpRoutes::Handler guarded(Route route);
  // The header check on the connection's thread (so a refusal never waits for a worker), then the quick
  // part of the route when it has one.
  HttpRoutes::QuickHandler guardedQuickly(QuickRoute route = nullptr);
  // The reply to an ApiError or a failure thrown by a route.
  HttpResponse failed(std::exception_ptr failure) const;

  HttpResponse health(const HttpRequest& req);
  // The store's quick verdict; none when the database itself must be asked.
  std::optional<HttpResponse> quickHealth(const HttpRequest& req);
  std::optional<HttpResponse> quickQuery(const HttpRequest& req);
  HttpResponse create(const HttpRequest& req);
  HttpResponse read(const HttpRequest& req);
  HttpResponse exists(const HttpRequest& req);
  HttpResponse overridden(const HttpRequest& req);
  HttpResponse update(const HttpRequest& req, const nlohmann::json& body);
  // Throws 401 unless the request carries a valid session token of the record id.
  void requireOwner(const HttpRequest& req, const std::string& id, const char* what) const;
  HttpResponse remove(const HttpRequest& req);
  HttpResponse uploadRun(const HttpRequest& req);
  HttpResponse bestRun(const HttpRequest& req);
  // The record as replies show it: with the leaderboard of replayed runs, its score is the verified best.
  UserRecord shown(UserRecord user) const;
  // A record a write has just changed: the top-12 reply told of it, and its reply body.
  nlohmann::ordered_json written(const UserRecord& user);
  // The query as the store runs it: the order by score is by the verified best on that leaderboard.
  UserQuery stored(UserQuery query) const;
  HttpResponse query(const HttpRequest& req);
  HttpResponse login(const HttpRequest& req);
  HttpResponse logout(const HttpRequest& req);

  Store& m_store;
  const SignedKeyCheck m_keys;
  const LoginThrottle m_loginThrottle;
  const RegistrationThrottle m_registrationThrottle;
  const bool m_updatesNeedOwner;
  const bool m_leaderboardVerified;
  RunVerifier* m_verifier = nullptr;
  HashPool& m_hashing;
  TopReplyCache m_top;
  RunReplyCache m_runs{kRunCacheBytes};
  const PasswordHasher m_hasher;
  Metrics* const m_metrics;
};

}  // namespace service
