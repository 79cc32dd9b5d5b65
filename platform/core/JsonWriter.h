#pragma once
// The wire JSON writer: compact text, members in the order they are written, pure ASCII. Every
// character outside 0x20..0x7E (and every non-ASCII character) is written as "\u" with four
// upper-case hex digits per UTF-16 code unit, so the service sees exactly the bytes it expects.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  // The name of the next member of the open object.
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(bool flag);
  JsonWriter& null();

  const std::string& text() const { return m_text; }

  // A UTF-8 text as a quoted, escaped JSON string. Bytes that are not valid UTF-8 become U+FFFD.
  static std::string quote(std::string_view utf8);

 private:
  void separate();

  std::string m_text;
  std::vector<bool> m_hasItem;  // one per open object or array: a comma is due before the next item
  bool m_afterKey = false;
};

}  // namespace platform
