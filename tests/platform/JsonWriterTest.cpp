/*
 * Pins the exact text the JSON writer produces, first for single quoted strings and then for a
 * nested document built by chained calls. The output is compact printable ASCII, whatever bytes go
 * in, and members stay in the order they were written.
 */
#include "platform/core/JsonWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using platform::JsonWriter;

TEST(JsonWriter, EscapesStringsToPureAscii) {
  struct Case {
    std::string input;
    std::string quoted;
  };
  // Inputs with a zero byte need an explicit length, as a plain literal would end there. For
  // U+1F600, taking off 0x10000 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten
  // bits 0x200 give DE00.
  const Case cases[] = {
      {"plain text 0-9 ~", "\"plain text 0-9 ~\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {"\n\r\t\f\b", "\"\\n\\r\\t\\f\\b\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001F\\u007F\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"/", "\"/\""},
      {"张三丰", "\"\\u5F20\\u4E09\\u4E30\""},
      {"é", "\"\\u00E9\""},
      {"\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\""},  // U+1F600, outside the BMP: a surrogate pair
      {"\xFF" "a", "\"\\uFFFDa\""},               // not UTF-8: replaced, never passed through
      {"\xE5\xBC", "\"\\uFFFD\\uFFFD\""},         // a cut-off sequence
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    const std::string quoted = JsonWriter::quote(c.input);
    EXPECT_EQ(quoted, c.quoted) << "input: " << c.input;
    EXPECT_TRUE(std::all_of(quoted.begin(), quoted.end(), [](char ch) {
      return static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) <= 0x7E;
    }));
  }
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so it would come out as ...992 if
// integers passed through one. The empty object and array check that commas depend on position,
// not on content.
TEST(JsonWriter, WritesCompactStructuresInTheOrderGiven) {
  JsonWriter w;
  w.beginObject()
      .key("z").value("last-declared-first")
      .key("n").value(-42)
      .key("big").value(std::int64_t{9007199254740993})
      .key("list").beginArray().value(1).value(true).null().beginObject().endObject().beginArray().endArray().endArray()
      .key("inner").beginObject().key("a").value(false).key("b").value("").endObject()
      .key("a").value(0)
      .endObject();
  EXPECT_EQ(w.text(),
            "{\"z\":\"last-declared-first\",\"n\":-42,\"big\":9007199254740993,"
            "\"list\":[1,true,null,{},[]],\"inner\":{\"a\":false,\"b\":\"\"},\"a\":0}");
}
