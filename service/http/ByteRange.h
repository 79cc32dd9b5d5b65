#pragma once
// The Range header of a GET, for one representation of `size` bytes. One range is served; a list of
// ranges, another unit or a malformed header is answered with the whole file, as HTTP allows.
#include <cstdint>
#include <string_view>

namespace service {

struct RangeAnswer {
  enum class Kind { Whole, Part, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;   // Part: the first byte sent
  std::uint64_t length = 0;  // Part: how many
};

RangeAnswer answerRange(std::string_view rangeHeader, std::uint64_t size);

}  // namespace service
