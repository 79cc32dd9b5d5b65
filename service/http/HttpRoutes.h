#pragma once
// The route table: method and path pattern to handler. It knows nothing of sockets or TLS; the
// transport hands it a request read in full and sends back what it returns.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "service/http/ClientAddress.h"
#include "service/http/HttpRequest.h"
#include "service/http/HttpResponse.h"

namespace service {

class HttpRoutes {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // The part of a route that never blocks (no store, no disk, no waiting): it answers on the connection's
  // own thread when it can, or gives none, and then the route's handler runs on a worker. It may note on
  // the request what it has checked (HttpRequest::guardsPassed), which the handler then need not repeat.
  using QuickHandler = std::function<std::optional<HttpResponse>(HttpRequest&)>;
  // Sees every reply dispatch gives, error replies included, and may add to it.
  using ReplyFilter = std::function<void(const HttpRequest&, HttpResponse&)>;

  // clients: who the client is behind reverse proxies; dispatch sets HttpRequest::clientAddress so, for
  // the routes and the log.
  explicit HttpRoutes(ClientAddress clients = ClientAddress()) : m_clients(std::move(clients)) {}

  // A pattern is a path in which each "{}" segment matches one non-empty segment without '/'; the
  // segments it matched land in HttpRequest::matches[1..]. The first route added that matches wins.
  void get(const std::string& pattern, Handler handler, QuickHandler quick = {});
  void post(const std::string& pattern, Handler handler, QuickHandler quick = {});
  void del(const std::string& pattern, Handler handler, QuickHandler quick = {});
  // OPTIONS on `prefix` or any path below it; the handler must not block, as it always answers quickly.
  void options(const std::string& prefix, Handler handler);
  // Any GET or HEAD that no route takes (instead of 404); a 404 it gives comes with the error object.
  void fallbackGet(Handler handler);
  void filter(ReplyFilter filter);

  // The matching route's reply. No route: 404; a method that is not HTTP's: 400. HEAD is served by the
  // GET routes (the transport leaves the body out). Both come with the error object.
  HttpResponse dispatch(HttpRequest& req) const;
  // The same reply, when it can be given without blocking: no route, a bad method, or a route whose quick
  // part answers. None: dispatch must run, off the connection's thread. The filters must not block either.
  std::optional<HttpResponse> dispatchQuickly(HttpRequest& req) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
    QuickHandler quick;
    bool prefix = false;  // matches the segments and any below them
  };
  void add(std::string method, const std::string& pattern, Handler handler, QuickHandler quick);
  // The first route that matches (its captures put in req.matches), or none.
  const Route* match(HttpRequest& req) const;
  HttpResponse finish(const HttpRequest& req, HttpResponse res) const;

  const ClientAddress m_clients;
  std::vector<Route> m_routes;
  Handler m_fallbackGet;
  std::vector<ReplyFilter> m_filters;
};

}  // namespace service
