#pragma once
// The registration body: {"username":...,"password":...,"email":...}; "email" carries the
// player's display name.
#include <optional>
#include <string>

struct ReqRegisterUser {
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> email;
};

// Compact wire text, members in declaration order; an absent field is written as null.
std::string ToJson(const ReqRegisterUser& body);
