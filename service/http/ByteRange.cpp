/*
 * Works out which bytes of a file a Range header asks for. Input that cannot be read falls back to
 * the whole file, while a readable range that has no bytes in the file is unsatisfiable. For 1000
 * bytes, "bytes=900-2000" is cut to 900 through 999, a length of 100.
 */
#include "service/http/ByteRange.h"

#include "service/http/HeaderValue.h"

#include <charconv>
#include <optional>

#include <boost/beast/core/string.hpp>

namespace service {
namespace {

// Digits only; nothing for an empty text, a sign or a number past 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops at the first non-digit without an error, so the end must be compared as well
  // to refuse "12x".
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Both ends are inclusive, hence the one added to the length.
RangeAnswer part(std::uint64_t first, std::uint64_t last) { return {RangeAnswer::Kind::Part, first, last - first + 1}; }

}  // namespace

RangeAnswer answerRange(std::string_view header, std::uint64_t size) {
  constexpr std::string_view kUnit = "bytes=";
  const RangeAnswer whole;
  const RangeAnswer unsatisfiable{RangeAnswer::Kind::Unsatisfiable};
  header = withoutOuterWhitespace(header);
  if (header.size() < kUnit.size() || !boost::beast::iequals(header.substr(0, kUnit.size()), kUnit)) return whole;
  const std::string_view spec = withoutOuterWhitespace(header.substr(kUnit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view from = withoutOuterWhitespace(spec.substr(0, dash));
  const std::string_view to = withoutOuterWhitespace(spec.substr(dash + 1));

  if (from.empty()) {  // "-n": the last n bytes
    const auto suffix = number(to);
    if (!suffix) return whole;
    // Testing for an empty file here also keeps size - 1 below from wrapping around.
    if (*suffix == 0 || size == 0) return unsatisfiable;
    // With 1000 bytes, "-200" starts at 800; a suffix longer than the file starts at 0.
    return part(*suffix >= size ? 0 : size - *suffix, size - 1);
  }
  const auto first = number(from);
  if (!first) return whole;
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!to.empty()) {
    const auto asked = number(to);
    if (!asked || *asked < *first) return whole;
    if (*asked < last) last = *asked;
  }
  // For an empty file this holds for whatever first byte was asked, so the placeholder last of 0
  // is never used.
  if (*first >= size) return unsatisfiable;
  return part(*first, last);
}

}  // namespace service
