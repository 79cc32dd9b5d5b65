/*
 * Serves the user API over HTTP: install() binds the routes, and guarded() wraps each API handler
 * with the key check and the mapping of exceptions to error replies. Handlers read their input
 * through UserFields or QueryFilter, call the store and render records with UserJson. login()
 * creates the session tokens that logout() deletes and remove() demands as proof of ownership. The
 * registered callbacks hold a pointer to the CloudApi object, so it must outlive the server's use
 * of them.
 */
#include "service/http/CloudApi.h"

#include <httplib.h>

#include "platform/Digest.h"
#include "platform/Log.h"
#include "service/http/ApiError.h"
#include "service/http/ClientAddress.h"
#include "service/http/Metrics.h"
#include "service/http/QueryFilter.h"
#include "service/http/RequestLog.h"
#include "service/http/UserFields.h"
#include "service/http/UserJson.h"
#include "service/http/WallClock.h"

namespace service {
namespace {

constexpr const char* kUserClass = "user";

void sendJson(httplib::Response& res, int status, const nlohmann::ordered_json& body) {
  res.status = status;
  // Text from the request (a class name in a message) may be broken UTF-8; never fail on it.
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response& res, const ApiError& error) {
  if (error.retryAfterSeconds()) res.set_header("Retry-After", std::to_string(*error.retryAfterSeconds()));
  sendJson(res, error.status(), error.body());
}

// Only the "user" class is served; any other class does not exist.
void requireUserClass(const httplib::Request& req) {
  // matches[1] is the class segment of the route pattern. login() and logout() have fixed paths
  // without captures and so must not call this.
  if (req.matches[1] != kUserClass) throw ApiError::notFound("no class named '" + req.matches[1].str() + "'");
}

nlohmann::json bodyObject(const httplib::Request& req) {
  // An empty body counts as an empty object, so a POST can name its method by header alone, as a
  // DELETE without content does.
  if (req.body.empty()) return nlohmann::json::object();
  return UserFields::parseObject(req.body);
}

ApiError notFoundRecord(const std::string& id) { return ApiError::notFound("no user record with id '" + id + "'"); }

template <class Handler>
auto guarded(CloudApi* api, Handler handler) {
  // The returned callable copies the object and member pointers, so it can be registered after
  // this function's arguments are gone.
  return [api, handler](const httplib::Request& req, httplib::Response& res) {
    try {
      // When authorised() returns false it has already written the 401 reply, so nothing is left
      // to do here.
      if (api->authorised(req, res)) (api->*handler)(req, res);
    } catch (const ApiError& e) {
      sendError(res, e);
    } catch (const StoreUnavailable& e) {
      // The cause goes to the log only; the client gets a fixed text with the 503.
      platform::Log::warning(std::string("store unavailable: ") + e.what());
      api->countStoreError();
      sendError(res, ApiError::unavailable("the store is not available"));
    } catch (const std::exception& e) {
      platform::Log::warning(std::string("request failed: ") + e.what());
      sendError(res, ApiError::internal("the request failed"));
    }
  };
}

}  // namespace

CloudApi::CloudApi(Store& store, SignedKeyCheck keys, ClientRules rules, PasswordHasher hasher, Metrics* metrics)
    : m_store(store),
      m_keys(std::move(keys)),
      m_trustForwardedFor(rules.trustForwardedFor),
      m_loginThrottle(store, rules.loginFailuresPerMinute),
      m_hasher(hasher),
      m_metrics(metrics) {}

std::string CloudApi::clientAddress(const httplib::Request& req) const {
  return ClientAddress::of(req.remote_addr, req.get_header_value("X-Forwarded-For"), m_trustForwardedFor);
}

void CloudApi::countStoreError() const {
  // The metrics pointer may be null, which turns counting off.
  if (m_metrics) m_metrics->storeError();
}

void CloudApi::install(httplib::Server& server, bool serveMetrics) {
  // The header check runs in each handler, after the body has been read: answering before it would
  // leave the body on a kept-alive connection, to be misread as the next request.
  server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    RequestLog::begin();
    // Unhandled lets the server go on to match its routes; Handled would end the request here.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // Replies that already have a body, such as those from sendError(), pass unchanged. Only
        // bare statuses the library set itself, for example a 404 for an unknown path, get the
        // JSON error object.
        if (res.body.empty()) sendError(res, ApiError::forStatus(res.status));
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_logger([this, metrics = m_metrics](const httplib::Request& req, const httplib::Response& res) {
    // The duration that the log writer returns also feeds the metrics, so both report the same
    // time for a request.
    const auto took = RequestLog::write(clientAddress(req), req, res);
    if (metrics) metrics->recordRequest(req.method, req.path, res.status, took);
  });
  // The route exists only with a metrics object, so its handler can use the pointer without a
  // test.
  if (serveMetrics && m_metrics) {
    server.Get("/metrics", [metrics = m_metrics](const httplib::Request&, httplib::Response& res) {
      res.set_content(metrics->render(), Metrics::kContentType);
    });
  }

  // Registered without guarded(), so it answers without an application key and without touching
  // the store.
  server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
    sendJson(res, 200, {{"status", "ok"}});
  });
  const std::string base = kBasePath;
  // The fixed user routes come first: they would otherwise match as a record id.
  server.Post(base + "/user/login", guarded(this, &CloudApi::login));
  server.Get(base + "/user/logout", guarded(this, &CloudApi::logout));
  server.Get(base + "/([^/]+)", guarded(this, &CloudApi::query));
  server.Post(base + "/([^/]+)", guarded(this, &CloudApi::create));
  // A segment pattern cannot match a slash, so this three-part path does not collide with the
  // two-part record routes around it.
  server.Get(base + "/([^/]+)/([^/]+)/exists", guarded(this, &CloudApi::exists));
  server.Get(base + "/([^/]+)/([^/]+)", guarded(this, &CloudApi::read));
  server.Post(base + "/([^/]+)/([^/]+)", guarded(this, &CloudApi::overridden));
  server.Delete(base + "/([^/]+)/([^/]+)", guarded(this, &CloudApi::remove));
}

bool CloudApi::authorised(const httplib::Request& req, httplib::Response& res) const {
  if (m_keys.accepts(req.get_header_value("X-APICloud-AppId"), req.get_header_value("X-APICloud-AppKey"),
                     nowUtcMs()))
    return true;
  sendError(res, ApiError::unauthorized("the application id or signed key is not valid"));
  return false;
}

void CloudApi::create(const httplib::Request& req, httplib::Response& res) {
  requireUserClass(req);
  // Calls the parser directly instead of bodyObject(), because an empty body is no valid
  // registration.
  const Registration r = UserFields::registration(UserFields::parseObject(req.body));
  // The store receives the hash, not the password. Score and diamond are empty here, since
  // registration() refuses them.
  NewUser user{r.username, m_hasher.hash(r.password), r.fields.email, r.fields.score, r.fields.diamond};
  // There is no lookup beforehand: an empty result from the insert itself means the name is taken,
  // which leaves no gap between a check and the write.
  const auto created = m_store.createUser(user, nowUtcMs());
  if (!created) throw ApiError::unprocessable("the user name is already registered");
  sendJson(res, 200, UserJson::record(*created));
}

void CloudApi::read(const httplib::Request& req, httplib::Response& res) {
  requireUserClass(req);
  const std::string id = req.matches[2];
  const auto user = m_store.findUser(id);
  if (!user) throw notFoundRecord(id);
  sendJson(res, 200, UserJson::record(*user));
}

void CloudApi::exists(const httplib::Request& req, httplib::Response& res) {
  requireUserClass(req);
  // An unknown id is a normal answer here, 200 with false, where read() gives 404.
  sendJson(res, 200, {{"exists", m_store.userExists(req.matches[2])}});
}

// POST on a record: the method comes from X-HTTP-Method-Override, or else from the body's "_method".
void CloudApi::overridden(const httplib::Request& req, httplib::Response& res) {
  requireUserClass(req);
  const nlohmann::json body = bodyObject(req);
  std::string method = req.get_header_value("X-HTTP-Method-Override");
  if (method.empty()) {
    const auto it = body.find("_method");
    if (it != body.end() && it->is_string()) method = it->get<std::string>();
  }
  // The comparison is exact, so "put" in lower case ends in the 400 below. The header wins over
  // the body's "_method" when both are present.
  if (method == "PUT") return update(req.matches[2], body, res);
  if (method == "DELETE") return remove(req, res);
  throw ApiError::badRequest("POST on a record needs the method PUT or DELETE (X-HTTP-Method-Override or _method)");
}

void CloudApi::update(const std::string& id, const nlohmann::json& body, httplib::Response& res) {
  // The body is checked before the store is asked, so a bad member gives 400 even when the id does
  // not exist.
  const UserChanges changes = UserFields::changes(body);
  const auto user = m_store.updateUser(id, changes, nowUtcMs());
  if (!user) throw notFoundRecord(id);
  sendJson(res, 200, UserJson::record(*user));
}

// Only the record's owner may delete it: the session token of that very record, as logout takes it. The
// application key proves nothing here, since every copy of the game holds it.
void CloudApi::remove(const httplib::Request& req, httplib::Response& res) {
  requireUserClass(req);
  const std::string id = req.matches[2];
  const std::string token = req.get_header_value("authorization");
  const auto owner = token.empty() ? std::nullopt : m_store.tokenUser(token, nowUtcMs());
  // An empty or unknown token and a token of another user all end here, before any delete. The 404
  // below is left for an owner whose record is gone by the time deleteUser() runs.
  if (!owner || *owner != id) throw ApiError::unauthorized("deleting a record needs its owner's access token");
  if (!m_store.deleteUser(id)) throw notFoundRecord(id);
  sendJson(res, 200, {{"count", 1}});
}

void CloudApi::query(const httplib::Request& req, httplib::Response& res) {
  requireUserClass(req);
  const UserQuery q = req.has_param("filter") ? QueryFilter::parse(req.get_param_value("filter")) : UserQuery();
  // Starting from an explicit array makes an empty result "[]" instead of "null".
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const UserRecord& user : m_store.queryUsers(q)) rows.push_back(UserJson::record(user));
  sendJson(res, 200, rows);
}

void CloudApi::login(const httplib::Request& req, httplib::Response& res) {
  const auto [username, password] = UserFields::login(UserFields::parseObject(req.body));
  const std::string client = clientAddress(req);
  // The throttle is asked before the credentials are read, so a blocked attempt costs neither that
  // lookup nor a hash verification, and does not count as a further failure.
  if (const auto wait = m_loginThrottle.retryAfterSeconds(client, username, nowUtcMs()))
    throw ApiError::tooManyRequests("too many failed logins; try again later", *wait);
  const auto credentials = m_store.credentials(username);
  // An unknown name and a wrong password share this branch: both count toward the throttle and get
  // the same message.
  if (!credentials || !PasswordHasher::verify(password, credentials->passwordHash)) {
    m_loginThrottle.failed(client, username, nowUtcMs());
    if (m_metrics) m_metrics->loginRefused();
    throw ApiError::unauthorized("login failed");
  }
  const AccessToken token{platform::randomHex(32), credentials->userId, nowUtcMs(), kTokenTtlSeconds};
  // Saved before the reply is built: if the store throws, guarded() sends an error and the client
  // never holds a token that was not stored.
  m_store.saveToken(token);
  nlohmann::ordered_json reply;
  reply["id"] = token.token;
  reply["ttl"] = token.ttlSeconds;
  reply["userId"] = token.userId;
  reply["created"] = UserJson::isoTime(token.createdMs);
  sendJson(res, 200, reply);
}

void CloudApi::logout(const httplib::Request& req, httplib::Response& res) {
  const std::string token = req.get_header_value("authorization");
  // The lookup with the current time comes before the delete. If the token disappears between the
  // two, deleteToken() returns false and the caller gets 401 as for an unknown one.
  if (token.empty() || !m_store.tokenUser(token, nowUtcMs()) || !m_store.deleteToken(token))
    throw ApiError::unauthorized("the access token is not valid");
  res.status = 204;
}

}  // namespace service
