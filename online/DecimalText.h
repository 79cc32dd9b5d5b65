#pragma once
// Counts and scores travel as decimal text. Reading one back accepts what a person would write:
// an optional sign, digits, blanks around them; anything else, or a value outside 32 bits, is no
// number at all, so a job can refuse the whole reply instead of storing half of it.
#include <cstdint>
#include <optional>
#include <string_view>

std::optional<std::int32_t> ParseDecimalInt32(std::string_view text);
