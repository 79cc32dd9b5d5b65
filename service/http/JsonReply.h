#pragma once
// JSON replies: a body with its status, and the error object of an ApiError.
#include <nlohmann/json.hpp>

#include "service/http/ApiError.h"
#include "service/http/HttpResponse.h"

namespace service {

class JsonReply {
 public:
  static HttpResponse make(int status, const nlohmann::ordered_json& body);
  static HttpResponse error(const ApiError& error);
};

}  // namespace service
