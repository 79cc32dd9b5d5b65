// The request bodies the jobs send, byte for byte as the service receives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cloud/reqLogin.h"
#include "online/ReqRegisterUser.h"
#include "online/Score.h"
#include "online/UploadDiamondTask.h"

// Strings are compared whole, so a changed member order fails here even though it would be equal
// JSON. The counts travel as quoted text: 1207 is sent as "1207".
TEST(WireBodies, AreWrittenByteForByte) {
  Score score;
  score.score = "137";
  score._method = "PUT";
  EXPECT_EQ(ToJson(score), "{\"score\":\"137\",\"_method\":\"PUT\"}");

  EXPECT_EQ(HTTPTaskQueue::UploadDiamondTask::Body(0), "{\"diamond\":\"0\",\"_method\":\"PUT\"}");
  EXPECT_EQ(HTTPTaskQueue::UploadDiamondTask::Body(1207), "{\"diamond\":\"1207\",\"_method\":\"PUT\"}");

  reqLogin login;
  login.username = "device-1";
  login.password = "pa\"ss";
  EXPECT_EQ(ToJson(login), "{\"username\":\"device-1\",\"password\":\"pa\\\"ss\"}");

  // Fields never set are written as null, in their place.
  EXPECT_EQ(ToJson(reqLogin{}), "{\"username\":null,\"password\":null}");
}

// Each of the three characters lies in the Basic Multilingual Plane and becomes one six-character
// escape, a backslash, u and four hex digits, so the email takes 3 * 6 = 18 characters.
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
  // The cast matters where char is signed: a byte such as 0xE5 would be negative there and pass
  // the test against 0x80.
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}
