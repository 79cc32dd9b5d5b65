/*
 * Turns requests on user records, sessions and runs into store calls, and the results into JSON
 * replies. install() wraps the handlers under the base path so that the application headers and
 * path segments are checked before a handler runs, on the quick path first and on the worker path
 * only if that has not happened. Handlers report refusals by throwing, and failed() makes the
 * reply. Records pass through shown(), which picks the score to display; successful writes go
 * through written(), which also updates the cached top reply. Work that hashes a password reserves
 * a throttle attempt first, then waits on the shared hash pool.
 */
#include "service/api/CloudApi.h"

#include "platform/core/Digest.h"
#include "platform/core/Log.h"
#include "service/api/QueryFilter.h"
#include "service/api/UserFields.h"
#include "service/api/UserJson.h"
#include "service/http/ApiError.h"
#include "service/http/JsonReply.h"
#include "service/http/Metrics.h"
#include "service/http/WallClock.h"

namespace service {
namespace {

constexpr const char* kUserClass = "user";

// Only the "user" class is served; any other class does not exist.
void requireUserClass(const HttpRequest& req) {
  // matches[1] is the route's first {} and matches[2] the record id. The login and logout routes
  // have no {}, so their handlers must not call this.
  if (req.matches[1] != kUserClass) throw ApiError::notFound("no class named '" + req.matches[1] + "'");
}

// An empty body counts as {}, so a POST that names its method in the header alone needs no body.
nlohmann::json bodyObject(const HttpRequest& req) {
  if (req.body.empty()) return nlohmann::json::object();
  return UserFields::parseObject(req.body);
}

HttpResponse unhealthy(const std::string& problem) {
  nlohmann::ordered_json body;
  body["status"] = "unavailable";
  body["reason"] = problem;
  return JsonReply::make(503, body);
}

ApiError notFoundRecord(const std::string& id) { return ApiError::notFound("no user record with id '" + id + "'"); }

ApiError unauthorisedApp() { return ApiError::unauthorized("the application id or signed key is not valid"); }

// The answer when the hash pool gives no result. Callers give the throttle attempt back before
// throwing it.
ApiError hashingBusy(const char* what) {
  return ApiError::unavailable(std::string("too many ") + what + " at once; try again shortly");
}

// As in bodies (CheckedJson): no store is handed a NUL, which one would keep and another cut at.
void refuseNul(const HttpRequest& req) {
  for (const std::string& segment : req.matches)
    if (segment.find('\0') != std::string::npos)
      throw ApiError::badRequest("the path holds the character U+0000, which is not accepted");
}

}  // namespace

// The store and the hash pool are kept by reference and must outlive this object. A null metrics
// is allowed, so each use tests it first.
CloudApi::CloudApi(Store& store, SignedKeyCheck keys, ClientRules rules, HashPool& hashing,
                   std::chrono::milliseconds topLifetime, PasswordHasher hasher, Metrics* metrics)
    : m_store(store),
      m_keys(std::move(keys)),
      m_loginThrottle(store, rules.loginFailuresPerMinute),
      m_registrationThrottle(store, rules.registrationsPerHour),
      m_updatesNeedOwner(rules.updatesNeedOwner),
      m_leaderboardVerified(rules.leaderboardVerified),
      m_hashing(hashing),
      m_top(topLifetime),
      m_hasher(hasher),
      m_metrics(metrics) {}

// Rethrows the stored exception to sort it by type. The general catch stands last because the
// first match wins. Details of store and general failures go to the log alone; the client gets a
// fixed text.
HttpResponse CloudApi::failed(std::exception_ptr failure) const {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiError& e) {
    return JsonReply::error(e);
  } catch (const StoreUnavailable& e) {
    platform::Log::warning(std::string("store unavailable: ") + e.what());
    if (m_metrics) m_metrics->storeError();
    return JsonReply::error(ApiError::unavailable("the store is not available"));
  } catch (const std::exception& e) {
    platform::Log::warning(std::string("request failed: ") + e.what());
    return JsonReply::error(ApiError::internal("the request failed"));
  }
}

HttpRoutes::Handler CloudApi::guarded(Route route) {
  return [this, route](const HttpRequest& req) {
    try {
      // Set by guardedQuickly() when it has already checked this same request; a request that
      // arrives without it is checked here.
      if (!req.guardsPassed) {
        if (!authorised(req)) return JsonReply::error(unauthorisedApp());
        refuseNul(req);
      }
      return (this->*route)(req);
    } catch (...) {
      return failed(std::current_exception());
    }
  };
}

// An empty result passes the request on to the worker handler; a reply, refusals included, ends it
// here.
HttpRoutes::QuickHandler CloudApi::guardedQuickly(QuickRoute route) {
  return [this, route](HttpRequest& req) -> std::optional<HttpResponse> {
    try {
      if (!authorised(req)) return JsonReply::error(unauthorisedApp());
      refuseNul(req);
      // Set only after both checks: a request refused by either has its reply already and never
      // reaches guarded() with the flag on.
      req.guardsPassed = true;
      if (!route) return std::nullopt;
      return (this->*route)(req);
    } catch (...) {
      return failed(std::current_exception());
    }
  };
}

void CloudApi::install(HttpRoutes& routes) {
  // Health is installed without the guards, so a probe needs no application headers.
  routes.get("/healthz", [this](const HttpRequest& req) { return health(req); },
             [this](const HttpRequest& req) { return quickHealth(req); });
  const std::string base = kBasePath;
  // The fixed user routes come first: they would otherwise match as a record id.
  routes.post(base + "/user/login", guarded(&CloudApi::login), guardedQuickly());
  routes.get(base + "/user/logout", guarded(&CloudApi::logout), guardedQuickly());
  routes.get(base + "/{}", guarded(&CloudApi::query), guardedQuickly(&CloudApi::quickQuery));
  routes.post(base + "/{}", guarded(&CloudApi::create), guardedQuickly());
  routes.get(base + "/{}/{}/exists", guarded(&CloudApi::exists), guardedQuickly());
  routes.post(base + "/{}/{}/run", guarded(&CloudApi::uploadRun), guardedQuickly());
  routes.get(base + "/{}/{}/run", guarded(&CloudApi::bestRun), guardedQuickly());
  routes.get(base + "/{}/{}", guarded(&CloudApi::read), guardedQuickly());
  // There is no PUT route: an update arrives as a POST, and overridden() sends it to update(). A
  // deletion can come this way or by DELETE, and both end in remove().
  routes.post(base + "/{}/{}", guarded(&CloudApi::overridden), guardedQuickly());
  routes.del(base + "/{}/{}", guarded(&CloudApi::remove), guardedQuickly());
}

bool CloudApi::authorised(const HttpRequest& req) const {
  return m_keys.accepts(req.header("X-APICloud-AppId"), req.header("X-APICloud-AppKey"), nowUtcMs());
}

// 200 only when the store answers and is still the database opened; else 503 with the reason.
HttpResponse CloudApi::health(const HttpRequest&) {
  const auto problem = m_store.problem();
  if (!problem) return JsonReply::make(200, {{"status", "ok"}});
  return unhealthy(*problem);
}

std::optional<HttpResponse> CloudApi::quickHealth(const HttpRequest&) {
  const Store::QuickVerdict verdict = m_store.quickProblem();
  // Must be tested before the problem: a verdict that is not known and names no problem would
  // otherwise be answered as 200. health() then asks the store in full.
  if (!verdict.known) return std::nullopt;
  if (verdict.problem) return unhealthy(*verdict.problem);
  return JsonReply::make(200, {{"status", "ok"}});
}

HttpResponse CloudApi::create(const HttpRequest& req) {
  requireUserClass(req);
  const Registration r = UserFields::registration(UserFields::parseObject(req.body));
  // Reserved after the body has been parsed, so a malformed registration uses up none of the
  // address's attempts, and before the costly hash, so a refused one costs no hashing.
  ReservedAttempt attempt = m_registrationThrottle.reserve(req.clientAddress, nowUtcMs());
  if (!attempt.granted())
    throw ApiError::tooManyRequests("too many registrations from this address; try again later",
                                    attempt.retryAfterSeconds(nowUtcMs()));
  const auto hash = m_hashing.run(HashLane::Registration, [&] { return m_hasher.hash(r.password); });
  if (!hash) {
    // The pool did not take the job, so the client is not charged for the service being busy.
    attempt.giveBack(nowUtcMs());
    throw hashingBusy("registrations");
  }
  NewUser user{r.username, *hash, r.fields.email, r.fields.score, r.fields.diamond};
  const auto created = m_store.createUser(user, nowUtcMs());
  // The store alone decides whether a name is free. There is no earlier lookup, so two
  // registrations of one name at the same moment are settled inside createUser(). The attempt is
  // not given back here.
  if (!created) throw ApiError::unprocessable("the user name is already registered");
  // Only after the store has created the user, so a refused registration tells the login throttle
  // nothing.
  m_loginThrottle.remember(req.clientAddress, r.username, nowUtcMs());
  return JsonReply::make(200, written(*created));
}

// Needs the application headers only; no session token is asked for.
HttpResponse CloudApi::read(const HttpRequest& req) {
  requireUserClass(req);
  const std::string& id = req.matches[2];
  const auto user = m_store.findUser(id);
  if (!user) throw notFoundRecord(id);
  return JsonReply::make(200, UserJson::record(shown(*user)));
}

// An absent record is a normal answer here, 200 with false, where read() gives not found.
HttpResponse CloudApi::exists(const HttpRequest& req) {
  requireUserClass(req);
  return JsonReply::make(200, {{"exists", m_store.userExists(req.matches[2])}});
}

// POST on a record: the method comes from X-HTTP-Method-Override, or else from the body's "_method".
HttpResponse CloudApi::overridden(const HttpRequest& req) {
  requireUserClass(req);
  const nlohmann::json body = bodyObject(req);
  std::string method = req.header("X-HTTP-Method-Override");
  // The header wins. With the header DELETE and the body {"_method":"PUT"} the record is deleted.
  // A "_method" that is not a string is ignored, and the comparison below is exact, so "put" is
  // refused.
  if (method.empty()) {
    const auto it = body.find("_method");
    if (it != body.end() && it->is_string()) method = it->get<std::string>();
  }
  if (method == "PUT") return update(req, body);
  if (method == "DELETE") return remove(req);
  throw ApiError::badRequest("POST on a record needs the method PUT or DELETE (X-HTTP-Method-Override or _method)");
}

// Called only from overridden(), which has already checked the class.
HttpResponse CloudApi::update(const HttpRequest& req, const nlohmann::json& body) {
  const std::string& id = req.matches[2];
  if (m_updatesNeedOwner) requireOwner(req, id, "updating a record needs its owner's access token");
  // The score is kept as the claim; on the leaderboard of replayed runs no reply shows it.
  const UserChanges changes = UserFields::changes(body);
  const auto user = m_store.updateUser(id, changes, nowUtcMs());
  // Can happen even after the owner check, when the record is deleted between the two store calls.
  if (!user) throw notFoundRecord(id);
  return JsonReply::make(200, written(*user));
}

// Only the record's owner may delete it: the session token of that very record, as logout takes it. The
// application key proves nothing here, since every copy of the game holds it.
HttpResponse CloudApi::remove(const HttpRequest& req) {
  requireUserClass(req);
  const std::string& id = req.matches[2];
  requireOwner(req, id, "deleting a record needs its owner's access token");
  if (!m_store.deleteUser(id)) throw notFoundRecord(id);
  // After the store's delete, so that a delete that fails or finds nothing leaves the cached top
  // reply alone.
  m_top.removed(id);
  return JsonReply::make(200, {{"count", 1}});
}

// A run record that proves a score: replayed by the verifier; the height it reaches becomes the
// verified best when it beats the one stored. A record that does not reach the claimed score, or is not
// a record, changes nothing.
HttpResponse CloudApi::uploadRun(const HttpRequest& req) {
  requireUserClass(req);
  const std::string& id = req.matches[2];
  requireOwner(req, id, "uploading a run needs its owner's access token");
  const nlohmann::json body = UserFields::parseObject(req.body);
  const auto score = body.find("score");
  const auto run = body.find("run");
  // Empty when "score" is missing, is not a string or is refused by counter(). So {"score":120} is
  // a bad request, while {"score":"120"} goes on to counter().
  const auto claimed = score != body.end() && score->is_string() ? UserFields::counter(score->get<std::string>())
                                                                   : std::nullopt;
  if (!claimed) throw ApiError::badRequest("a run needs \"score\", a string of decimal digits");
  if (run == body.end() || !run->is_string() || run->get_ref<const std::string&>().empty())
    throw ApiError::badRequest("a run needs \"run\", the run record as a string");
  const std::string& record = run->get_ref<const std::string&>();
  // Tested after the body, so a malformed upload is a bad request even where no verifier is set.
  if (!m_verifier) throw ApiError::unavailable("this service replays no runs");
  const RunVerifier::Result result = m_verifier->verify(record);
  // Counted before the switch, whose other cases throw. With a claim of 120, a replay that reaches
  // 119 counts as false although its outcome is Replayed.
  if (m_metrics) m_metrics->replayed(result.outcome == RunVerifier::Outcome::Replayed && result.height >= *claimed, result.seconds);
  // Busy and Failed say nothing about the run, so they are answered as unavailable and the client
  // may send it again; Refused is a verdict on the record itself.
  switch (result.outcome) {
    case RunVerifier::Outcome::Busy:
      throw ApiError::unavailable("too many runs are being replayed; try again shortly");
    case RunVerifier::Outcome::Failed:
      platform::Log::warning("replay failed: " + result.reason);
      throw ApiError::unavailable("the run could not be replayed now");
    case RunVerifier::Outcome::Refused:
      throw ApiError::unprocessable("the run was refused: " + result.reason);
    case RunVerifier::Outcome::Replayed:
      break;
  }
  // Reaching more than the claim is fine: a claim of 100 with a replay to 130 is saved as 130.
  if (result.height < *claimed)
    throw ApiError::unprocessable("the run reaches " + std::to_string(result.height) + ", not the claimed " +
                                  std::to_string(*claimed));
  // Kept with the height it reached; it becomes the verified best when it is higher.
  const auto user = m_store.saveRun(id, result.height, record, nowUtcMs());
  if (!user) throw notFoundRecord(id);
  nlohmann::ordered_json reply = written(*user);
  // The height of this upload, which can be lower than the user's stored best.
  reply["verified"] = std::to_string(result.height);
  return JsonReply::make(200, reply);
}

// The record of the run that reached a user's verified best, for anyone to watch. Found through the
// user's record, so that it is always the best as now stored; the record text of a run never changes.
HttpResponse CloudApi::bestRun(const HttpRequest& req) {
  requireUserClass(req);
  const std::string& id = req.matches[2];
  const auto user = m_store.findUser(id);
  if (!user) throw notFoundRecord(id);
  if (!user->bestRun || !user->verified) throw ApiError::notFound("user record '" + id + "' has no verified run");
  // Looked up by run id. A new best has another id, so cached entries never need to be
  // invalidated.
  std::optional<std::string> record = m_runs.find(*user->bestRun);
  std::int64_t height = *user->verified;
  if (!record) {
    const auto run = m_store.bestRun(id);
    if (!run || !run->height) throw ApiError::notFound("user record '" + id + "' has no verified run");
    // Kept under the id that came with this record, not the one read with the user: a better run
    // may have been saved in between, and a wrong pairing would stay in the cache.
    m_runs.keep(run->id, run->record);
    record = run->record;
    height = *run->height;
  }
  nlohmann::ordered_json reply;
  reply["id"] = user->id;
  if (user->email) reply["email"] = *user->email;
  reply["runId"] = std::to_string(*user->bestRun);
  reply["height"] = std::to_string(height);
  reply["run"] = *record;
  return JsonReply::make(200, reply);
}

// Works on its own copy. A claimed score of 900 with a verified best of 120 is shown as 120, and a
// user without a verified run is shown without a score. Applying it twice changes nothing more.
UserRecord CloudApi::shown(UserRecord user) const {
  if (m_leaderboardVerified) user.score = user.verified;
  return user;
}

nlohmann::ordered_json CloudApi::written(const UserRecord& user) {
  const UserRecord record = shown(user);
  // The cache is given the record as shown, the same form query() fills it with; the raw record
  // would bring unverified scores into the top reply.
  m_top.written(record);
  return UserJson::record(record);
}

// The counterpart of shown(): ordering by the claimed score while displaying the verified one
// would put rows out of order.
UserQuery CloudApi::stored(UserQuery query) const {
  if (m_leaderboardVerified && query.order == OrderKey::Score) query.order = OrderKey::Verified;
  return query;
}

void CloudApi::requireOwner(const HttpRequest& req, const std::string& id, const char* what) const {
  const std::string token = req.header("authorization");
  const auto owner = token.empty() ? std::nullopt : m_store.tokenUser(token, nowUtcMs());
  // A missing token, an unknown one and another user's token all get the same answer.
  if (!owner || *owner != id) throw ApiError::unauthorized(what);
}

HttpResponse CloudApi::query(const HttpRequest& req) {
  requireUserClass(req);
  const auto filter = req.param("filter");
  const UserQuery q = filter ? QueryFilter::parse(*filter) : UserQuery();
  if (TopReplyCache::serves(q)) {
    HttpResponse res;
    res.contentType = "application/json";
    // The cache sees the query as the client asked it; stored() is applied only in this callback,
    // when rows are read. They pass through shown() first, so the cached text already holds the
    // displayed scores.
    res.body = m_top.reply(q, [this](const UserQuery& top) {
      std::vector<UserRecord> rows = m_store.queryUsers(stored(top));
      for (UserRecord& row : rows) row = shown(std::move(row));
      return rows;
    });
    return res;
  }
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const UserRecord& user : m_store.queryUsers(stored(q))) rows.push_back(UserJson::record(shown(user)));
  return JsonReply::make(200, rows);
}

// Reads no rows from the store. When it gives up, query() starts again from the request, so both
// must interpret the filter alike.
std::optional<HttpResponse> CloudApi::quickQuery(const HttpRequest& req) {
  requireUserClass(req);
  const auto filter = req.param("filter");
  const UserQuery q = filter ? QueryFilter::parse(*filter) : UserQuery();
  if (!TopReplyCache::serves(q)) return std::nullopt;
  // Takes no callback to load rows, so an empty result leaves the building of the reply to the
  // worker path.
  auto body = m_top.prepared(q);
  if (!body) return std::nullopt;
  HttpResponse res;
  res.contentType = "application/json";
  res.body = std::move(*body);
  return res;
}

// The attempt is counted before the password is hashed, so that logins made at once cannot pass the limit
// together; a login that succeeds is given back.
HttpResponse CloudApi::login(const HttpRequest& req) {
  const auto [username, password] = UserFields::login(UserFields::parseObject(req.body));
  const std::string& client = req.clientAddress;
  ReservedAttempt attempt = m_loginThrottle.reserve(client, username, nowUtcMs());
  if (!attempt.granted())
    throw ApiError::tooManyRequests("too many failed logins; try again later", attempt.retryAfterSeconds(nowUtcMs()));
  const auto credentials = m_store.credentials(username);
  // The password is right: the hash, when of an older scheme or cost, is made again in the same job.
  struct Checked {
    bool right = false;
    std::optional<std::string> newHash;
  };
  const auto checked = m_hashing.run(HashLane::Login, [&] {
    // An unknown name takes a job in the same lane and ends in the same refusal as a wrong
    // password. The code below reads credentials whenever right is true, so this relies on
    // verifyUnknown() answering false.
    if (!credentials) return Checked{m_hasher.verifyUnknown(password), std::nullopt};
    Checked c{PasswordHasher::verify(password, credentials->passwordHash), std::nullopt};
    // Only a correct login offers the plain password to hash again, so old hashes are replaced as
    // their users log in.
    if (c.right && m_hasher.outdated(credentials->passwordHash)) c.newHash = m_hasher.hash(password);
    return c;
  });
  if (!checked) {
    attempt.giveBack(nowUtcMs());
    throw hashingBusy("logins");
  }
  // The attempt is not given back, which is what makes it count as a failure.
  if (!checked->right) {
    if (m_metrics) m_metrics->loginRefused();
    throw ApiError::unauthorized("login failed");
  }
  if (checked->newHash) m_store.setPasswordHash(credentials->userId, *checked->newHash);
  m_loginThrottle.succeeded(attempt, client, username, nowUtcMs());
  // The lifetime is 14 * 24 * 3600 = 1209600 seconds, sent to the client as "ttl".
  const AccessToken token{platform::randomHex(32), credentials->userId, nowUtcMs(), kTokenTtlSeconds};
  // Saved before the reply is built: if the store throws, the client gets an error and not a token
  // the store does not know.
  m_store.saveToken(token);
  nlohmann::ordered_json reply;
  reply["id"] = token.token;
  reply["ttl"] = token.ttlSeconds;
  reply["userId"] = token.userId;
  reply["created"] = UserJson::isoTime(token.createdMs);
  return JsonReply::make(200, reply);
}

HttpResponse CloudApi::logout(const HttpRequest& req) {
  const std::string token = req.header("authorization");
  // The order matters: only a token that tokenUser() accepts is deleted, and a false from
  // deleteToken() is refused too.
  if (token.empty() || !m_store.tokenUser(token, nowUtcMs()) || !m_store.deleteToken(token))
    throw ApiError::unauthorized("the access token is not valid");
  HttpResponse res;
  res.status = 204;
  return res;
}

}  // namespace service
