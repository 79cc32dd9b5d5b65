#pragma once
// UTF-8 to UTF-16 code units, for the wire writer's escapes and for encodings that count units.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Code points outside the Basic Multilingual Plane become surrogate pairs. A byte sequence that is
// not valid UTF-8 becomes U+FFFD, one per offending byte.
std::vector<std::uint16_t> utf16Units(std::string_view utf8);
// The same units as little-endian bytes.
std::string utf16LittleEndian(std::string_view utf8);
// Number of characters (code points) of a valid UTF-8 text.
std::size_t utf8Length(std::string_view utf8);

}  // namespace platform
