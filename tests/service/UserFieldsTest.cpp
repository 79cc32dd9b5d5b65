// Reading bodies and filters on their own: counts, the members an update may carry, the filter's forms.
#include <gtest/gtest.h>

#include "service/api/CheckedJson.h"
#include "service/api/QueryFilter.h"
#include "service/api/UserFields.h"
#include "service/http/ApiError.h"

namespace {

using service::ApiError;
using service::OrderKey;
using service::QueryFilter;
using service::UserFields;

// Checks the parsing layer with no service or store running: text goes in, and a value or an
// ApiError comes out. UserFields::parseObject first turns a body into an object, and changes or
// registration then picks out the members it permits and refuses others. QueryFilter and
// CheckedJson take text directly, and the last test shows that bodies and filters refuse a
// repeated member just as CheckedJson does.
TEST(UserFieldsTest, CountsAreDecimalDigitsWithin32Bits) {
  // Leading zeros are no overflow: twenty characters ending in 1 give 1, while 2147483648, one
  // past the largest signed 32-bit value, gives nothing. Digits of another script give nothing
  // either.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"0", 0},           {"137", 137},       {"007", 7},          {"2147483647", 2147483647},
      {"2147483648", {}}, {"-1", {}},         {"", {}},            {"1e3", {}},
      {" 1", {}},         {"1 ", {}},         {"+1", {}},          {"00000000000000000001", 1},
      {"99999999999999999999999999", {}},    {"١٢", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(UserFields::counter(text), expected) << text;
}

TEST(UserFieldsTest, UpdatesReadOnlyTheirThreeMembers) {
  // _method is let through without becoming a change, and an absent member stays an empty
  // optional, distinct from a zero.
  const auto changes = UserFields::changes(UserFields::parseObject(R"({"score":"12","_method":"PUT"})"));
  EXPECT_EQ(changes.score, 12);
  EXPECT_FALSE(changes.diamond.has_value());
  EXPECT_FALSE(changes.email.has_value());
  for (const char* body : {R"({"id":"1"})", R"({"username":"u"})", R"({"password":"p"})", R"({"createdAt":"x"})"})
    EXPECT_THROW(UserFields::changes(UserFields::parseObject(body)), ApiError) << body;
  EXPECT_THROW(UserFields::parseObject("[]"), ApiError);
  EXPECT_THROW(UserFields::parseObject("{"), ApiError);
}

TEST(UserFieldsTest, NamesAreCountedInCharactersNotBytes) {
  // The emoji is four bytes and the accented letter two, yet each counts once. The last literal is
  // split because "b" would otherwise be read as part of the hex escape.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0}, {"Li", 2}, {"张三", 2}, {"司徒雪柳", 4}, {"\xF0\x9F\x98\x80", 1}, {"a\xC3\xA9" "b", 3},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(UserFields::characters(text), expected) << text;
  std::string name;
  for (int i = 0; i < 32; ++i) name += "张";  // 96 bytes, 32 characters: the longest name
  const std::string longest = R"({"username":"u","password":"p","email":")" + name + "\"}";
  EXPECT_NO_THROW(UserFields::registration(UserFields::parseObject(longest)));
  // Thirty-three plain letters take fewer bytes than the name above but are one character too
  // many, so a limit of 96 bytes would let them pass.
  EXPECT_THROW(UserFields::changes(UserFields::parseObject(R"({"email":")" + std::string(33, 'x') + "\"}")), ApiError);
}

TEST(UserFieldsTest, RegistrationTakesOnlyItsThreeMembers) {
  const auto r = UserFields::registration(UserFields::parseObject(R"({"username":"u","password":"p","email":"E"})"));
  EXPECT_EQ(r.username, "u");
  EXPECT_EQ(r.fields.email, "E");
  // _method is refused here although an update takes it.
  for (const char* member : {"score", "diamond", "_method", "id"}) {
    const std::string body = std::string(R"({"username":"u","password":"p",")") + member + R"(":"1"})";
    EXPECT_THROW(UserFields::registration(UserFields::parseObject(body)), ApiError) << body;
  }
}

TEST(QueryFilterTest, ReadsOrderLimitAndSkip) {
  const auto q = QueryFilter::parse(R"({"order":"score DESC","limit":12})");
  EXPECT_EQ(q.order, OrderKey::Score);
  EXPECT_TRUE(q.descending);
  EXPECT_EQ(q.limit, 12);
  EXPECT_EQ(q.skip, 0);
  const auto plain = QueryFilter::parse(R"({"order":"diamond","skip":30})");
  EXPECT_EQ(plain.order, OrderKey::Diamond);
  EXPECT_FALSE(plain.descending);
  EXPECT_EQ(plain.skip, 30);
  // A filter without a limit gets kMaxLimit, not an unbounded reading.
  EXPECT_EQ(plain.limit, QueryFilter::kMaxLimit);

  // 18446744073709551615 is the largest unsigned 64-bit value; cast to a signed 64-bit type it
  // becomes -1, so the range has to be checked before any narrowing.
  for (const char* bad : {"", "{", "null", R"({"limit":0})", R"({"limit":101})", R"({"limit":true})",
                          R"({"limit":18446744073709551615})", R"({"skip":18446744073709551615})",
                          R"({"order":"score DESC extra"})", R"({"order":""})", R"({"order":"username"})",
                          R"({"fields":{"password":true}})"})
    EXPECT_THROW(QueryFilter::parse(bad), ApiError) << bad;
}

TEST(CheckedJsonTest, RefusesRepeatedMembersDeepNestingAndNul) {
  auto nested = [](int levels) { return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']'); };
  // Two levels give {"a":{"a":1}}, so objects are held to the depth limit as well as arrays.
  auto nestedObjects = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"a":)";
    return text + "1" + std::string(static_cast<std::size_t>(levels), '}');
  };
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {R"({"score":"1","diamond":"2"})", true},
      {R"({"score":"1","score":"999"})", false},
      {R"({"a":{"x":1},"b":{"x":2}})", true},  // the same name in two objects
      {R"({"a":{"x":1,"x":2}})", false},
      {R"([{"x":1},{"x":2}])", true},
      {R"({"a":[{"x":1,"x":1}]})", false},
      {R"({"x":"a","\u0078":"b"})", false},  // the same name, once escaped
      {nested(service::CheckedJson::kMaxDepth), true},
      {nested(service::CheckedJson::kMaxDepth + 1), false},
      {nestedObjects(service::CheckedJson::kMaxDepth), true},
      {nestedObjects(service::CheckedJson::kMaxDepth + 1), false},
      {nested(1000000), false},
      {R"({"email":"nul\u0000x"})", false},
      {R"({"nul\u0000":"x"})", false},
      {R"(["\u0000"])", false},
      {R"({"email":"\u0001 and \u00e9"})", true},
      {std::string("{\"email\":\"a\0b\"}", 15), false},  // a raw NUL is no JSON at all
  };
  // Messages are cut to 80 characters so that the case of a million brackets does not flood the
  // log.
  for (const Case& k : cases) {
    if (k.accepted) {
      EXPECT_NO_THROW(service::CheckedJson::parse(k.text, "the body")) << k.text.substr(0, 80);
    } else {
      // Caught by hand because EXPECT_THROW would check the type but not the status.
      try {
        service::CheckedJson::parse(k.text, "the body");
        ADD_FAILURE() << "accepted: " << k.text.substr(0, 80);
      } catch (const ApiError& e) {
        EXPECT_EQ(e.status(), 400) << k.text.substr(0, 80);
      }
    }
  }
  // The filter goes through the same reader.
  EXPECT_THROW(QueryFilter::parse(R"({"limit":12,"limit":100})"), ApiError);
  EXPECT_THROW(UserFields::parseObject(R"({"username":"a","username":"b"})"), ApiError);
}

}  // namespace
