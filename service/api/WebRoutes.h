#pragma once
// Wires the web build's folder (StaticSite) and cross-origin access (CorsPolicy) into the route
// table: GET and HEAD of any path no route takes, OPTIONS on the API, and the CORS headers on every
// reply of the API.
namespace service {

class CorsPolicy;
class HttpRoutes;
class StaticSite;

// Added after the API's routes, which they must not shadow. `site` may be null (no web_root); both
// must outlive the routes.
void installWebRoutes(HttpRoutes& routes, const StaticSite* site, const CorsPolicy& cors);

}  // namespace service
