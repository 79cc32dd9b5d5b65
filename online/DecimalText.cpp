/*
 * Strips blanks and a leading plus, then requires from_chars to use up all that is left.
 */
#include "online/DecimalText.h"

#include <charconv>

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

std::optional<std::int32_t> ParseDecimalInt32(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus sign but not a plus.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // With the plus gone, from_chars would read "+-5" as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // " 12 " gives 12, while "12m" stops early and "2147483648" is out of range, so both give
  // nullopt.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
