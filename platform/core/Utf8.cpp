/*
 * Turns UTF-8 bytes into code points and, from those, UTF-16 units, little-endian bytes or a
 * count. The public functions share one decoder, directly or through utf16Units, and step a
 * position through the text until it reaches the end. Bad input never stops the walk: the decoder
 * moves on at least one byte per call, so the loops end.
 */
#include "platform/core/Utf8.h"

namespace platform {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos`, advancing it; invalid input consumes one byte.
std::uint32_t decode(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra = 0;
  std::uint32_t cp = 0;
  std::uint32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + static_cast<std::size_t>(extra) >= s.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(pos + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // Rejects values written longer than needed, values past the Unicode range and lone surrogates.
  // Only the lead byte is consumed, so C0 80 gives two replacements: one here, one when 80 is read
  // as a lead.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

}  // namespace

std::vector<std::uint16_t> utf16Units(std::string_view utf8) {
  std::vector<std::uint16_t> units;
  units.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::uint32_t cp = decode(utf8, pos);
    if (cp >= 0x10000) {
      // U+1F600 leaves v = 0xF600, which splits into 0xD83D and 0xDE00.
      const std::uint32_t v = cp - 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return units;
}

std::string utf16LittleEndian(std::string_view utf8) {
  std::string bytes;
  for (const std::uint16_t unit : utf16Units(utf8)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::size_t utf8Length(std::string_view utf8) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    decode(utf8, pos);
    ++count;
  }
  return count;
}

}  // namespace platform
