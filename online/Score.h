#pragma once
// The high-score body: {"score":"137","_method":"PUT"}; the score travels as decimal text.
#include <optional>
#include <string>

struct Score {
  std::optional<std::string> score;
  std::optional<std::string> _method;
};

// Compact wire text, members in declaration order; an absent field is written as null.
std::string ToJson(const Score& body);
