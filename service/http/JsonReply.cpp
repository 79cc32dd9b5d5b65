#include "service/http/JsonReply.h"

namespace service {

HttpResponse JsonReply::make(int status, const nlohmann::ordered_json& body) {
  HttpResponse res;
  res.status = status;
  res.contentType = "application/json";
  // Text from the request (a class name in a message) may be broken UTF-8; never fail on it.
  res.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return res;
}

HttpResponse JsonReply::error(const ApiError& error) {
  HttpResponse res = make(error.status(), error.body());
  if (error.retryAfterSeconds()) res.headers.emplace_back("Retry-After", std::to_string(*error.retryAfterSeconds()));
  return res;
}

}  // namespace service
