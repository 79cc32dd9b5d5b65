/*
 * Builds JSON text by appending to one string, with commas placed by separate, which each value,
 * key and opening bracket calls first. A stack with one flag per open container and the m_afterKey
 * flag are all the state. Nesting is not checked: the caller must pair begin with end and follow
 * each key with one value.
 */
#include "platform/core/JsonWriter.h"

#include <array>

#include "platform/core/Utf8.h"

namespace platform {
namespace {

void appendUnit(std::string& out, std::uint16_t unit) {
  static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  out += "\\u";
  // Takes four bits at a time from the top: 0x00E9 gives 0, 0, E, 9.
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
}

}  // namespace

std::string JsonWriter::quote(std::string_view utf8) {
  std::string out = "\"";
  for (const std::uint16_t unit : utf16Units(utf8)) {
    switch (unit) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      case '\b': out += "\\b"; break;
      default:
        if (unit >= 0x20 && unit <= 0x7E)
          out += static_cast<char>(unit);
        else
          appendUnit(out, unit);
    }
  }
  out += '"';
  return out;
}

// Right after a key the value needs no comma, and the key has already marked the object as
// non-empty. For {"a":1,"b":2}, key a sets the flag, 1 clears m_afterKey, and key b finds the flag
// set and writes the comma.
void JsonWriter::separate() {
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (!m_hasItem.empty()) {
    if (m_hasItem.back()) m_text += ',';
    m_hasItem.back() = true;
  }
}

JsonWriter& JsonWriter::beginObject() {
  separate();
  m_text += '{';
  m_hasItem.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  m_text += '}';
  // The parent's flag was set when this object began, so the next sibling gets its comma.
  if (!m_hasItem.empty()) m_hasItem.pop_back();
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  separate();
  m_text += '[';
  m_hasItem.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  m_text += ']';
  if (!m_hasItem.empty()) m_hasItem.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  m_text += quote(name);
  m_text += ':';
  m_afterKey = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  m_text += quote(text);
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  separate();
  m_text += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  separate();
  m_text += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  m_text += "null";
  return *this;
}

}  // namespace platform
