#include "service/http/WebRoutes.h"

#include <httplib.h>

#include "service/http/CloudApi.h"
#include "service/http/CorsPolicy.h"
#include "service/http/StaticSite.h"

namespace service {
namespace {

// The slash makes only whole path segments match: with a base of /mcm/api, /mcm/api/top passes and
// /mcm/apix does not.
bool underApi(const std::string& path) {
  const std::string base = CloudApi::kBasePath;
  return path == base || path.rfind(base + "/", 0) == 0;
}

}  // namespace

void installWebRoutes(httplib::Server& server, const StaticSite* site, const CorsPolicy& cors) {
  if (cors.enabled()) {
    server.Options(std::string(CloudApi::kBasePath) + "(/.*)?", [&cors](const httplib::Request& req, httplib::Response& res) {
      const auto reply = cors.preflight(req.get_header_value("Origin"), req.get_header_value("Access-Control-Request-Method"));
      res.status = reply->status;
      for (const auto& [name, value] : reply->headers) res.set_header(name, value);
    });
    // Every reply of the API, errors included, once its handler (or the error handler) is done.
    server.set_post_routing_handler([&cors](const httplib::Request& req, httplib::Response& res) {
      if (req.method == "OPTIONS" || !underApi(req.path) || !req.has_header("Origin")) return;
      for (const auto& [name, value] : cors.replyHeaders(req.get_header_value("Origin"))) res.set_header(name, value);
    });
  }
  if (site) {
    // Last, so that the API's own GET routes come first.
    server.Get(".*", [site](const httplib::Request& req, httplib::Response& res) {
      const auto reply = site->serve(req.method, req.target, req.get_header_value("If-None-Match"));
      if (!reply) {
        res.status = 404;  // a path below the API that no route takes: the error handler answers
        return;
      }
      res.status = reply->status;
      std::string type = "application/octet-stream";
      for (const auto& [name, value] : reply->headers) {
        if (name == "Content-Type")
          type = value;
        else
          res.set_header(name, value);
      }
      if (reply->status == 304) return;
      res.set_content(reply->body, type);
    });
  }
}

}  // namespace service
