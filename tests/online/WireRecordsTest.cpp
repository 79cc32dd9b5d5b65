/*
 * Feeds literal reply texts to the readers for a single user record and for a list of them, and
 * pins which of three outcomes each gives: a record or list, no value, or a JsonReadError. Within
 * a record, optional fields keep "absent" apart from "present but empty", so callers have to test
 * them before use. An error reported by the service is an ordinary read for both readers, not an
 * exception.
 */
#include <gtest/gtest.h>

#include "online/CreateUserRsp.h"
#include "platform/core/JsonReader.h"

using platform::JsonReadError;

// The unknown members include nested objects and arrays, which have to be skipped whole. userId
// comes last, so it is found only if reading resumes at the right place after them.
TEST(CreateUserRspRead, ReadsKnownMembersAndSkipsTheRest) {
  const auto rsp = ReadCreateUserRsp(
      R"({"id":"u1","username":"dev","email":"\u5F20\u4E09","score":"12","diamond":"3","ttl":1209600,)"
      R"("createdAt":"2024-01-01T00:00:00Z","extra":{"deep":[1,2,{"x":null}]},"flag":true,"n":1.5,)"
      R"("verificationToken":null,"userId":"u1-login"})");
  ASSERT_TRUE(rsp.has_value());
  EXPECT_EQ(rsp->id, "u1");
  EXPECT_EQ(rsp->userId, "u1-login");
  EXPECT_EQ(rsp->username, "dev");
  EXPECT_EQ(rsp->email, "张三");
  EXPECT_EQ(rsp->score, "12");
  EXPECT_EQ(rsp->diamond, "3");
  EXPECT_EQ(rsp->ttl, 1209600);
  EXPECT_FALSE(rsp->verificationToken.has_value());
  EXPECT_FALSE(rsp->error.has_value());
}

// A missing ttl reads as 0, so unlike the optional text fields it cannot be told from a ttl that
// was sent as 0.
TEST(CreateUserRspRead, LeavesMissingFieldsAbsent) {
  const auto rsp = ReadCreateUserRsp(R"({"id":"u2","email":"x"})");
  ASSERT_TRUE(rsp.has_value());
  EXPECT_FALSE(rsp->score.has_value());
  EXPECT_FALSE(rsp->diamond.has_value());
  EXPECT_FALSE(rsp->userId.has_value());
  EXPECT_EQ(rsp->ttl, 0);
}

TEST(CreateUserRspRead, ReadsTheServiceErrorObject) {
  const auto rsp = ReadCreateUserRsp(
      R"({"error":{"name":"Error","status":401,"message":"\u7528\u6237 not found","statusCode":401,"code":"LOGIN_FAILED"}})");
  ASSERT_TRUE(rsp.has_value());
  ASSERT_TRUE(rsp->error.has_value());
  EXPECT_EQ(rsp->error->name, "Error");
  EXPECT_EQ(rsp->error->status, 401);
  EXPECT_EQ(rsp->error->message, "用户 not found");
  EXPECT_EQ(rsp->error->statusCode, 401);

  // A null error counts as no error, just as if the member were missing.
  const auto nullError = ReadCreateUserRsp(R"({"id":"u3","error":null})");
  ASSERT_TRUE(nullError.has_value());
  EXPECT_FALSE(nullError->error.has_value());
}

// No value and an exception are separate outcomes: an empty reply gives the first, so a caller
// that only catches JsonReadError still has to check for a record.
TEST(CreateUserRspRead, EmptyTextAndNullAreNoRecord) {
  for (const char* text : {"", "   \r\n\t", "null", " null "}) {
    EXPECT_NO_THROW({ EXPECT_FALSE(ReadCreateUserRsp(text).has_value()) << "text: '" << text << "'"; });
    EXPECT_NO_THROW({ EXPECT_FALSE(ReadCreateUserRspList(text).has_value()) << "text: '" << text << "'"; });
  }
}

// Nothing is converted between text and number, and a null ttl fails although a null error or
// verificationToken reads as absent. Text after a complete object fails too, so a valid start is
// not enough.
TEST(CreateUserRspRead, FailsOnWrongTypesAndOnTextThatIsNotJson) {
  const char* failing[] = {
      R"({"score":12})",                          // scores travel as strings
      R"({"diamond":3})",
      R"({"id":5})",
      R"({"email":["a"]})",
      R"({"ttl":"60"})",
      R"({"ttl":1.5})",
      R"({"ttl":2147483648})",                    // beyond 32 bits
      R"({"ttl":null})",
      R"({"error":"denied"})",
      R"({"error":{"message":404}})",
      R"({"error":{"status":"401"}})",
      R"("just a string")",
      R"([{"id":"u1"}])",
      "<html>502 Bad Gateway</html>",
      R"({"id":"u1")",                            // cut off
      R"({"id":"u1"} trailing)",
  };
  for (const char* text : failing) EXPECT_THROW(ReadCreateUserRsp(text), JsonReadError) << "text: " << text;
}

TEST(CreateUserRspRead, Int32BoundsAreAccepted) {
  EXPECT_EQ(ReadCreateUserRsp(R"({"ttl":2147483647})")->ttl, 2147483647);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the plain negative
  // literal would have a wider type.
  EXPECT_EQ(ReadCreateUserRsp(R"({"ttl":-2147483648})")->ttl, -2147483647 - 1);
}

// An error object gives a list that is present but empty, which a caller cannot tell from a reply
// with no rows; null or empty text gives no list at all.
TEST(CreateUserRspListRead, ReadsArraysInOrderAndAnErrorObjectAsEmpty) {
  const auto list = ReadCreateUserRspList(
      R"([{"id":"a","email":"A","score":"9"},{"id":"b","email":"B","score":"10","other":1},{"id":"c","score":""}])");
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].id, "a");
  EXPECT_EQ((*list)[1].score, "10");
  EXPECT_EQ((*list)[2].score, "");
  EXPECT_FALSE((*list)[2].email.has_value());

  const auto fromError = ReadCreateUserRspList(R"({"error":{"name":"Error","status":500,"message":"m","statusCode":500}})");
  ASSERT_TRUE(fromError.has_value());
  EXPECT_TRUE(fromError->empty());

  // One bad element fails the whole list; the good rows before it are not returned.
  for (const char* text : {R"([{"score":9}])", R"([1,2])", R"([null])", R"("x")", "not json"})
    EXPECT_THROW(ReadCreateUserRspList(text), JsonReadError) << "text: " << text;
}
