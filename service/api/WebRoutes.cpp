/*
 * Connects the static site and the CORS policy to the route table by registering three callbacks.
 * Preflight requests get their own OPTIONS route, a filter adds CORS headers to the other API
 * replies, and a fallback hands paths that no route took to the site. The callbacks run long after
 * this function returns and hold only a reference to the policy and a pointer to the site.
 */
#include "service/api/WebRoutes.h"

#include "service/api/CloudApi.h"
#include "service/http/ApiBasePath.h"
#include "service/http/CorsPolicy.h"
#include "service/http/HttpRoutes.h"
#include "service/http/StaticSite.h"

namespace service {
void installWebRoutes(HttpRoutes& routes, const StaticSite* site, const CorsPolicy& cors) {
  if (cors.enabled()) {
    routes.options(CloudApi::kBasePath, [&cors](const HttpRequest& req) {
      const auto reply = cors.preflight(req.header("Origin"), req.header("Access-Control-Request-Method"));
      HttpResponse res;
      res.status = reply->status;
      for (const auto& [name, value] : reply->headers) res.headers.emplace_back(name, value);
      return res;
    });
    // Every reply of the API, errors included.
    routes.filter([&cors](const HttpRequest& req, HttpResponse& res) {
      // Preflight replies already carry their headers from the route above, and adding them here
      // would send them twice.
      if (req.method == "OPTIONS" || !underApi(req.path)) return;
      const std::string origin = req.header("Origin");
      // Without an Origin header there is no origin to answer for, so the reply stays as it is.
      if (origin.empty()) return;
      for (const auto& [name, value] : cors.replyHeaders(origin)) res.headers.emplace_back(name, value);
    });
  }
  if (site) {
    routes.fallbackGet([site](const HttpRequest& req) {
      HttpResponse res;
      const std::string ifNoneMatch = req.header("If-None-Match");
      const std::string acceptEncoding = req.header("Accept-Encoding");
      const std::string range = req.header("Range");
      const std::string ifRange = req.header("If-Range");
      auto reply = site->serve({req.method, req.target, ifNoneMatch, acceptEncoding, range, ifRange});
      if (!reply) {
        res.status = 404;  // a path below the API that no route takes: the error object follows
        return res;
      }
      res.status = reply->status;
      for (const auto& [name, value] : reply->headers) {
        // HttpResponse keeps the content type in a field of its own; leaving it among the headers
        // as well would bypass the default chosen below.
        if (name == "Content-Type")
          res.contentType = value;
        else
          res.headers.emplace_back(name, value);
      }
      // A 304 has no body, so it leaves before a default content type or any content is set.
      if (reply->status == 304) return res;
      if (res.contentType.empty()) res.contentType = "application/octet-stream";
      res.body = std::move(reply->body);
      res.file = std::move(reply->file);
      return res;
    });
  }
}

}  // namespace service
