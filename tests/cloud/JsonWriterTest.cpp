/*
 * Pins down the exact text of the JSON used for request bodies: first string quoting and the
 * chained writer on their own, then whole bodies that ToJson makes from filled and unfilled
 * structs. The comparisons are on complete strings, so key order, the absence of spaces and the
 * upper-case hex digits of the escapes all count.
 */
#include "platform/core/JsonWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cloud/reqLogin.h"
#include "online/ReqRegisterUser.h"
#include "online/Score.h"

using platform::JsonWriter;

TEST(JsonWriter, EscapesStringsToPureAscii) {
  struct Case {
    // A std::string rather than a C string, so the case with a zero byte inside keeps all three of
    // its bytes.
    std::string input;
    std::string quoted;
  };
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
    // Checked apart from the expected text: 0x7F lies just outside the range, which is why DEL
    // must come out as an escape.
    EXPECT_TRUE(std::all_of(quoted.begin(), quoted.end(), [](char ch) {
      return static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) <= 0x7E;
    }));
  }
}

TEST(JsonWriter, WritesCompactStructuresInTheOrderGiven) {
  JsonWriter w;
  // The "big" value is 2^53 + 1, which a double cannot hold: a detour through one would print
  // 9007199254740992. The empty object and array inside "list" show that commas depend on
  // position, not on content.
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

TEST(WireBodies, AreWrittenByteForByte) {
  Score score;
  score.score = "137";
  score._method = "PUT";
  EXPECT_EQ(ToJson(score), "{\"score\":\"137\",\"_method\":\"PUT\"}");

  JsonWriter diamond;
  // The count goes in as a string, so it is written "0" in quotes and not as a bare number.
  diamond.beginObject().key("diamond").value(std::to_string(0)).key("_method").value("PUT").endObject();
  EXPECT_EQ(diamond.text(), "{\"diamond\":\"0\",\"_method\":\"PUT\"}");

  reqLogin login;
  login.username = "device-1";
  login.password = "pa\"ss";
  EXPECT_EQ(ToJson(login), "{\"username\":\"device-1\",\"password\":\"pa\\\"ss\"}");

  // Fields never set are written as null, in their place.
  EXPECT_EQ(ToJson(reqLogin{}), "{\"username\":null,\"password\":null}");
}

TEST(WireBodies, RegistrationWithAChineseNameSendsEighteenCharactersOfEscapes) {
  ReqRegisterUser body;
  body.username = "3f2a9c";
  body.password = "123456";
  body.email = "司马懿";
  const std::string text = ToJson(body);
  EXPECT_EQ(text, "{\"username\":\"3f2a9c\",\"password\":\"123456\",\"email\":\"\\u53F8\\u9A6C\\u61FF\"}");

  const std::string marker = "\"email\":\"";
  const auto start = text.find(marker) + marker.size();
  const std::string email = text.substr(start, text.find('"', start) - start);
  EXPECT_EQ(email.size(), 18u);
  // Without the cast, a signed char would turn bytes from 0x80 up into negative numbers, and they
  // would all pass.
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}
