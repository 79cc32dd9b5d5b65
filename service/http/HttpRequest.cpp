/*
 * Looks up headers and query parameters by linear scan, returning a copy of the first match; only
 * header names ignore case.
 */
#include "service/http/HttpRequest.h"

#include <strings.h>

namespace service {

std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  return {};
}

std::optional<std::string> HttpRequest::param(std::string_view name) const {
  for (const auto& [key, value] : params)
    if (key == name) return value;
  return std::nullopt;
}

}  // namespace service
