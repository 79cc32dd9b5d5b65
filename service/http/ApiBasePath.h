#pragma once
#include <string_view>

namespace service {

// Where the data API's routes begin. The front end's metrics name requests by what follows it, so the
// transport knows it too; the API's routes are built on it.
inline constexpr const char* kApiBasePath = "/mcm/api";

// The base itself or a path below it; "/mcm/apis" is neither.
inline bool underApi(std::string_view path) {
  const std::string_view base = kApiBasePath;
  return path.starts_with(base) && (path.size() == base.size() || path[base.size()] == '/');
}

}  // namespace service
