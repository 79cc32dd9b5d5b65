#pragma once
// The user record as replies carry it: id, email, score and diamond (decimal strings), runId (the stored run
// of the verified best, when there is one) and timestamps; never the user name or the password.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "service/store/UserRecord.h"

namespace service {

class UserJson {
 public:
  static nlohmann::ordered_json record(const UserRecord& user);
  // Milliseconds since the epoch as "2024-05-01T12:00:00.000Z".
  static std::string isoTime(std::int64_t ms);
};

}  // namespace service
