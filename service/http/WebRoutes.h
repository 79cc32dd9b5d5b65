#pragma once
// Wires the web build's folder (StaticSite) and cross-origin access (CorsPolicy) into the
// cpp-httplib front end: GET and HEAD of any path the API does not take, OPTIONS on the API, and
// the CORS headers on every reply of the API.
namespace httplib {
class Server;
}

namespace service {

class CorsPolicy;
class StaticSite;

// Routes added after the API's, which they must not shadow. `site` may be null (no web_root);
// both must outlive the server.
void installWebRoutes(httplib::Server& server, const StaticSite* site, const CorsPolicy& cors);

}  // namespace service
