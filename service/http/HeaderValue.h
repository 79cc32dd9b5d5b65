#pragma once
// Reading the values of request headers.
#include <string_view>

namespace service {

// The value without the spaces and tabs that may stand around it or around an element of a list.
constexpr std::string_view withoutOuterWhitespace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace service
