#pragma once

namespace service {

// Where the data API's routes begin. The front end's metrics name requests by what follows it, so the
// transport knows it too; the API's routes are built on it.
inline constexpr const char* kApiBasePath = "/mcm/api";

}  // namespace service
