#pragma once
// The error object inside a reply of the cloud service; jobs log its message. It lives with the
// cloud client because the proxy below the jobs builds one (its failure notice).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/JsonReader.h"

struct Error {
  std::optional<std::string> name;
  std::int32_t status = 0;
  std::optional<std::string> message;
  std::int32_t statusCode = 0;
};

// Reads an object into an Error; a member of the wrong JSON type throws platform::JsonReadError.
Error ReadError(const platform::JsonNode& object);
// Compact wire text in declaration order (the proxy's failure notice is made of one).
std::string ToJson(const Error& error);
