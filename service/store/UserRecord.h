#pragma once
// The records of the "user" class as the store keeps them, and the inputs of its operations.
#include <cstdint>
#include <optional>
#include <string>

namespace service {

struct UserRecord {
  std::string id;
  std::optional<std::string> email;  // the player's display name
  std::optional<std::int64_t> score;
  std::optional<std::int64_t> diamond;
  std::int64_t createdMs = 0;
  std::int64_t updatedMs = 0;
};

struct NewUser {
  std::string username;  // the device id; never shown in a reply
  std::string passwordHash;
  std::optional<std::string> email;
  std::optional<std::int64_t> score;
  std::optional<std::int64_t> diamond;
};

// The members an update may change; absent ones stay as they are.
struct UserChanges {
  std::optional<std::string> email;
  std::optional<std::int64_t> score;
  std::optional<std::int64_t> diamond;
};

enum class OrderKey { Created, Id, Email, Score, Diamond, Updated };

struct UserQuery {
  OrderKey order = OrderKey::Created;
  bool descending = false;
  int limit = 100;
  std::int64_t skip = 0;
};

struct Credentials {
  std::string userId;
  std::string passwordHash;
};

struct AccessToken {
  std::string token;
  std::string userId;
  std::int64_t createdMs = 0;
  std::int64_t ttlSeconds = 0;
};

}  // namespace service
