#pragma once
// The user record as the service returns it: the reply to registration, login, record read and
// update, and each element of the leaderboard list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/Error.h"

struct CreateUserRsp {
  std::optional<std::string> verificationToken;
  std::optional<std::string> id;
  std::optional<std::string> userId;
  std::optional<std::string> username;
  std::optional<std::string> email;
  std::optional<Error> error;
  std::int32_t ttl = 0;
  std::optional<std::string> score;
  std::optional<std::string> diamond;
  std::optional<std::string> runId;  // the stored run of the verified best, when the service keeps one
};

// Reads a reply. The empty text and null give no record (no failure); a text that is not JSON, a
// value that is not an object, or a member of the wrong JSON type throws platform::JsonReadError.
// Members the record does not know are skipped.
std::optional<CreateUserRsp> ReadCreateUserRsp(std::string_view text);

// Reads the leaderboard reply: a JSON array of records. An object in its place (the service's
// error object, or the proxy's failure notice) reads as an empty list; empty text and null give
// no list; anything else that is not an array of objects throws platform::JsonReadError.
std::optional<std::vector<CreateUserRsp>> ReadCreateUserRspList(std::string_view text);

// Reads one record from an object node.
CreateUserRsp ReadCreateUserRsp(const platform::JsonNode& object);

// True when the reply carries the service's error object; its message then goes to the log as
// "error and error message is: " and the message, as every job reports it.
bool LogServiceError(const CreateUserRsp& reply);
