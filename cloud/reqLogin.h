#pragma once
// The login body: {"username":...,"password":...}. Kept with the cloud client, which builds the
// login request.
#include <optional>
#include <string>

struct reqLogin {
  std::optional<std::string> username;
  std::optional<std::string> password;
};

// Compact wire text, members in declaration order; an absent field is written as null.
std::string ToJson(const reqLogin& body);
