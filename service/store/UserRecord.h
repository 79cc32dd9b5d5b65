#pragma once
// The records of the "user" class as the store keeps them, and the inputs of its operations.
#include <cstdint>
#include <optional>
#include <string>

namespace service {

struct UserRecord {
  std::string id;
  std::optional<std::string> email;  // the player's display name
  // As a plain update wrote it: a claim, which no replay has proved (the leaderboard "claimed" shows it).
  std::optional<std::int64_t> score;
  // The best height a replay of one of the player's runs reached, and that run (StoredRun::id).
  std::optional<std::int64_t> verified;
  std::optional<std::int64_t> bestRun;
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

enum class OrderKey { Created, Id, Email, Score, Verified, Diamond, Updated };

struct UserQuery {
  OrderKey order = OrderKey::Created;
  bool descending = false;
  int limit = 100;
  std::int64_t skip = 0;
};

// A run record the service replayed, kept with the height its replay reached: none once a later
// replay (the operator's reverify) refused it.
struct StoredRun {
  std::int64_t id = 0;
  std::string userId;
  std::optional<std::int64_t> height;
  std::string record;
  std::int64_t createdMs = 0;
  std::int64_t checkedMs = 0;  // when it was last replayed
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
