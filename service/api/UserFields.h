#pragma once
// Reads request bodies of the "user" class into store inputs; anything that does not fit is a 400.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "service/store/UserRecord.h"

namespace service {

struct Registration {
  std::string username;
  std::string password;
  UserChanges fields;
};

class UserFields {
 public:
  // The body as a JSON object (read by CheckedJson); throws ApiError 400 when it is not one.
  static nlohmann::json parseObject(std::string_view body);
  // The longest display name, in characters (Unicode code points), not bytes.
  static constexpr std::size_t kMaxNameCharacters = 32;
  // The longest user name, in bytes: far above any device id, and short enough that every store can
  // index it (PostgreSQL refuses an index entry of about 2.7 KB, with an error a client cannot read).
  static constexpr std::size_t kMaxUsernameBytes = 256;

  // username and password (non-empty strings) and the optional email; nothing else. The game registers
  // with these three, so a score or diamond count at registration is a client setting its own standing.
  static Registration registration(const nlohmann::json& body);
  // Only email, score and diamond may change; "_method" names the operation and is skipped.
  static UserChanges changes(const nlohmann::json& body);
  // The login body: username and password.
  static std::pair<std::string, std::string> login(const nlohmann::json& body);
  // A count as the API carries it: a string of decimal digits within the signed 32-bit range.
  static std::optional<std::int64_t> counter(std::string_view text);
  // The number of code points of UTF-8 text (the JSON reader has checked that it is UTF-8).
  static std::size_t characters(std::string_view utf8);
};

}  // namespace service
