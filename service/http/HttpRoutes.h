#pragma once
// The route table: method and path pattern to handler. It knows nothing of sockets or TLS; the
// transport hands it a request read in full and sends back what it returns.
#include <functional>
#include <string>
#include <vector>

#include "service/http/HttpRequest.h"
#include "service/http/HttpResponse.h"

namespace service {

class HttpRoutes {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // A pattern is a path in which each "{}" segment matches one non-empty segment without '/'; the
  // segments it matched land in HttpRequest::matches[1..]. The first route added that matches wins.
  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);

  // The matching route's reply. No route: 404; a method that is not HTTP's: 400. HEAD is served by the
  // GET routes (the transport leaves the body out). Both come with the error object.
  HttpResponse dispatch(HttpRequest& req) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
  };
  void add(std::string method, const std::string& pattern, Handler handler);

  std::vector<Route> m_routes;
};

}  // namespace service
