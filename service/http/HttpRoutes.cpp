#include "service/http/HttpRoutes.h"

#include <array>
#include <string_view>

#include "service/http/ApiError.h"
#include "service/http/ClientAddress.h"
#include "service/http/JsonReply.h"

namespace service {
namespace {

constexpr std::string_view kWildcard = "{}";

// Empty segments are kept: "/a/b/" gives "a", "b" and "", so it does not match the pattern "/a/b".
// A path without a leading slash gives none.
std::vector<std::string> segmentsOf(std::string_view path) {
  std::vector<std::string> segments;
  if (path.empty() || path.front() != '/') return segments;
  path.remove_prefix(1);
  while (true) {
    const auto slash = path.find('/');
    segments.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

bool isHttpMethod(std::string_view method) {
  static constexpr std::array<std::string_view, 7> kMethods{"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};
  for (const auto m : kMethods)
    if (m == method) return true;
  return false;
}

}  // namespace

void HttpRoutes::get(const std::string& pattern, Handler handler, QuickHandler quick) {
  add("GET", pattern, std::move(handler), std::move(quick));
}
void HttpRoutes::post(const std::string& pattern, Handler handler, QuickHandler quick) {
  add("POST", pattern, std::move(handler), std::move(quick));
}
void HttpRoutes::del(const std::string& pattern, Handler handler, QuickHandler quick) {
  add("DELETE", pattern, std::move(handler), std::move(quick));
}

void HttpRoutes::options(const std::string& prefix, Handler handler) {
  QuickHandler quick = [handler](const HttpRequest& req) -> std::optional<HttpResponse> { return handler(req); };
  m_routes.push_back({"OPTIONS", segmentsOf(prefix), std::move(handler), std::move(quick), true});
}

void HttpRoutes::fallbackGet(Handler handler) { m_fallbackGet = std::move(handler); }
void HttpRoutes::filter(ReplyFilter filter) { m_filters.push_back(std::move(filter)); }

void HttpRoutes::add(std::string method, const std::string& pattern, Handler handler, QuickHandler quick) {
  m_routes.push_back({std::move(method), segmentsOf(pattern), std::move(handler), std::move(quick)});
}

HttpResponse HttpRoutes::finish(const HttpRequest& req, HttpResponse res) const {
  if (res.status >= 400 && res.body.empty() && !res.file) {
    // The error object, keeping what the route said about the refusal (a preflight's Vary: Origin).
    HttpResponse error = JsonReply::error(ApiError::forStatus(res.status));
    error.headers.insert(error.headers.begin(), res.headers.begin(), res.headers.end());
    res = std::move(error);
  }
  for (const ReplyFilter& f : m_filters) f(req, res);
  return res;
}

HttpResponse HttpRoutes::dispatch(HttpRequest& req) const {
  if (!req.settled) {
    req.clientAddress = m_clients.of(req.clientAddress, req.headerList("X-Forwarded-For"));
    if (!isHttpMethod(req.method)) return finish(req, JsonReply::error(ApiError::forStatus(400)));
  }
  const Route* route = !req.settled ? match(req) : req.route ? &m_routes[*req.route] : nullptr;
  if (route) return finish(req, route->handler(req));
  if (req.method == "GET" || req.method == "HEAD") {
    if (m_fallbackGet) return finish(req, m_fallbackGet(req));
  }
  return finish(req, JsonReply::error(ApiError::forStatus(404)));
}

std::optional<HttpResponse> HttpRoutes::dispatchQuickly(HttpRequest& req) const {
  req.clientAddress = m_clients.of(req.clientAddress, req.headerList("X-Forwarded-For"));
  if (!isHttpMethod(req.method)) return finish(req, JsonReply::error(ApiError::forStatus(400)));
  // Handed on from here, the request keeps what this pass found (dispatch takes it as settled).
  req.settled = true;
  if (const Route* route = match(req)) {
    req.route = static_cast<std::size_t>(route - m_routes.data());
    if (!route->quick) return std::nullopt;
    auto res = route->quick(req);
    if (!res) return std::nullopt;
    return finish(req, std::move(*res));
  }
  if ((req.method == "GET" || req.method == "HEAD") && m_fallbackGet) return std::nullopt;  // files are read from disk
  return finish(req, JsonReply::error(ApiError::forStatus(404)));
}

const HttpRoutes::Route* HttpRoutes::match(HttpRequest& req) const {
  const std::string_view method = req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method);
  const std::vector<std::string> segments = segmentsOf(req.path);
  for (const Route& route : m_routes) {
    if (route.method != method) continue;
    if (route.prefix ? segments.size() < route.segments.size() : route.segments.size() != segments.size()) continue;
    std::vector<std::string> matches{req.path};
    bool matched = true;
    for (std::size_t i = 0; i < route.segments.size() && matched; ++i) {
      if (route.segments[i] == kWildcard) {
        matched = !segments[i].empty();
        matches.push_back(segments[i]);
      } else {
        matched = route.segments[i] == segments[i];
      }
    }
    if (!matched) continue;
    req.matches = std::move(matches);
    return &route;
  }
  return nullptr;
}

}  // namespace service
