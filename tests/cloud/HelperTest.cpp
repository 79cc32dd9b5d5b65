/*
 * Checks SHA-1 digests, signed request keys and random Chinese names. Digests are held against
 * well-known values and against OpenSslSha1Hex. A signed key carries the time count it was made
 * with, so the tests split it at the dot and recompute the hash from that count instead of
 * guessing the clock. Signing tests call UseCloudSettings before they read a key, and the name
 * tests seed the random generator first, then judge names by their UTF-8 bytes and by how often
 * each part comes up.
 */
#include "cloud/Helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <thread>

#include "CloudTestSupport.h"
#include "cloud/ApiCloudKey.h"
#include "platform/Random.h"
#include "platform/core/Utf8.h"

namespace {

// system_clock counts from the Unix epoch in UTC whatever TZ says, which makes it a fixed base for
// adding a zone's offset.
std::int64_t utcMillisNow() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Sets TZ for the process for one scope, then puts the old value back.
class ScopedTimeZone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv. tzset
  // makes the C library take up the new zone. TZ belongs to the whole process, so no other thread
  // should use local time meanwhile.
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  // An unset TZ means the system's zone and an empty one means UTC, so a variable that was absent
  // is removed again, not set to "".
  ~ScopedTimeZone() {
    if (m_old)
      setenv("TZ", m_old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> m_old;
};

struct SignedKey {
  std::string hex;
  std::string t;
};

// "ab.12" gives hex "ab" and t "12". Without a dot, npos + 1 would wrap to 0 and t would become
// the whole key, so that case gets an empty t, which then fails the digit check.
SignedKey splitKey(const std::string& key) {
  const auto dot = key.find('.');
  return {key.substr(0, dot), dot == std::string::npos ? std::string() : key.substr(dot + 1)};
}

bool isLowerHex(const std::string& s, std::size_t length) {
  return s.size() == length &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isDigits(const std::string& s, std::size_t length) {
  return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first character of a name, or 司徒 when the name starts with it.
std::string familyOf(const std::string& name) {
  // Tested first because the cut below takes three bytes, one Chinese character in UTF-8, and
  // would halve this two-character name.
  if (name.rfind("司徒", 0) == 0) return "司徒";
  return name.substr(0, 3);
}

}  // namespace

TEST(HelperSha1, GivesFortyLowerCaseHexDigitsOfTheEncodedBytes) {
  EXPECT_EQ(Helper::SHA1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Helper::SHA1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Helper::SHA1("白毕卞"), OpenSslSha1Hex("白毕卞"));
  EXPECT_EQ(Helper::SHA1("abc", Helper::Encoding::UTF8), Helper::SHA1("abc"));
  // Unicode here means UTF-16 with the low byte first: "a" is 61 00 and 张 (U+5F20) is 20 5F. The
  // length 4 is given because the zero byte would otherwise end the string.
  EXPECT_EQ(Helper::SHA1("a张", Helper::Encoding::Unicode), OpenSslSha1Hex(std::string("a\0\x20\x5F", 4)));
  // Leading zeros are kept: this input's digest starts with a byte below 16.
  const std::string digest = Helper::SHA1("Orbit Hop 7");
  EXPECT_TRUE(isLowerHex(digest, 40)) << digest;
  EXPECT_EQ(digest, OpenSslSha1Hex("Orbit Hop 7"));
}

TEST(SignedKey, VerifiesAgainstIdKeyAndItsOwnTimeCount) {
  UseCloudSettings("https://127.0.0.1:1", "");
  // The first key takes id and key from the settings, the second gets them as arguments; both must
  // follow the same formula.
  for (const std::string& key :
       {ApiCloudKey::X_APICloud_AppKey(), Helper::GenerateEncryptKey(kTestAppId, kTestAppKey)}) {
    const SignedKey parts = splitKey(key);
    EXPECT_TRUE(isLowerHex(parts.hex, 40)) << key;
    // Milliseconds since 1970 have 13 digits from 2001 until 2286.
    EXPECT_TRUE(isDigits(parts.t, 13)) << key;
    EXPECT_EQ(parts.hex, OpenSslSha1Hex(std::string(kTestAppId) + "UZ" + kTestAppKey + "UZ" + parts.t));
  }
  // Another id and key sign differently.
  const SignedKey other = splitKey(Helper::GenerateEncryptKey("A1234567890123", "FFFFFFFF-0000-1111-2222-333333333333"));
  EXPECT_EQ(other.hex, OpenSslSha1Hex("A1234567890123UZFFFFFFFF-0000-1111-2222-333333333333UZ" + other.t));
}

TEST(SignedKey, HeadersComeInOrderAndEachReadSignsAfresh) {
  UseCloudSettings("https://127.0.0.1:1", "");
  const platform::HttpHeaders first = ApiCloudKey::Headers();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], (platform::HttpHeader{"Content-Type", "application/json"}));
  EXPECT_EQ(first[1], (platform::HttpHeader{"X-APICloud-AppId", kTestAppId}));
  EXPECT_EQ(first[2].name, "X-APICloud-AppKey");

  platform::HttpHeaders second = ApiCloudKey::Headers();
  // Two reads within one millisecond carry the same count and so the same signature. The loop
  // reads again until the count has moved on.
  while (splitKey(second[2].value).t == splitKey(first[2].value).t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    second = ApiCloudKey::Headers();
  }
  EXPECT_NE(second[2].value, first[2].value);
  const SignedKey parts = splitKey(second[2].value);
  EXPECT_EQ(parts.hex, OpenSslSha1Hex(std::string(kTestAppId) + "UZ" + kTestAppKey + "UZ" + parts.t));
}

TEST(SignedKey, TimeCountFollowsTheProcessTimeZone) {
  UseCloudSettings("https://127.0.0.1:1", "");
  constexpr std::int64_t hour = 3600 * 1000;
  constexpr std::int64_t slack = 60 * 1000;  // the clock moves on between the two readings
  struct Case {
    const char* tz;
    std::int64_t offset;
  };
  // POSIX zone strings count westward, so the signs look reversed: CST-8 is eight hours ahead of
  // UTC and EST5 five hours behind. The one-minute slack is far below these offsets, so a count
  // left in UTC would fail.
  for (const Case c : {Case{"UTC0", 0}, Case{"CST-8", 8 * hour}, Case{"EST5", -5 * hour}}) {
    const ScopedTimeZone zone(c.tz);
    const std::int64_t expected = utcMillisNow() + c.offset;
    EXPECT_NEAR(static_cast<double>(Helper::GetCurrentTimeMillis()), static_cast<double>(expected), slack) << c.tz;
    const SignedKey parts = splitKey(ApiCloudKey::X_APICloud_AppKey());
    EXPECT_NEAR(static_cast<double>(std::stoll(parts.t)), static_cast<double>(expected), slack) << c.tz;
    EXPECT_EQ(parts.hex, OpenSslSha1Hex(std::string(kTestAppId) + "UZ" + kTestAppKey + "UZ" + parts.t));
  }
}

TEST(ChineseName, IsAFamilyNameAndTwoGivenCharacters) {
  platform::Random::seed(20240501);
  bool sawRepeatedGiven = false;
  for (int i = 0; i < 20000; ++i) {
    const std::string name = Helper::GetChinessName();
    const std::size_t length = platform::utf8Length(name);
    if (name.rfind("司徒", 0) == 0) {
      ASSERT_EQ(length, 4u) << name;
    } else {
      ASSERT_EQ(length, 3u) << name;
    }
    const std::string given = name.substr(familyOf(name).size());
    ASSERT_EQ(given.size(), 6u) << name;  // two characters of the Basic Multilingual Plane
    // One repeat is enough. Even if 156 characters were equally likely, about 128 of the 20,000
    // names would repeat theirs.
    sawRepeatedGiven = sawRepeatedGiven || given.substr(0, 3) == given.substr(3);
  }
  EXPECT_TRUE(sawRepeatedGiven) << "the two given characters are drawn independently";
}

TEST(ChineseName, EveryFamilyNameComesUpAndTheDoubledOnesTwiceAsOften) {
  platform::Random::seed(7);
  constexpr int draws = 160000;
  std::map<std::string, int> families;
  std::map<std::string, int> givens;
  for (int i = 0; i < draws; ++i) {
    const std::string name = Helper::GetChinessName();
    const std::string family = familyOf(name);
    ++families[family];
    ++givens[name.substr(family.size(), 3)];
    ++givens[name.substr(family.size() + 3, 3)];
  }
  // 160 entries, two of them standing twice.
  EXPECT_EQ(families.size(), 158u);
  for (const char* edge : {"白", "虞", "司徒", "毕", "俞"}) EXPECT_GT(families[edge], 0) << edge;

  double others = 0;
  for (const auto& [family, count] : families)
    if (family != "倪" && family != "周") others += count;
  // 160,000 draws over 160 entries give about 1000 for each single name and 2000 for a doubled
  // one, a ratio near 2.
  const double mean = others / 156.0;  // about 1000 each
  for (const char* doubled : {"倪", "周"}) {
    const double ratio = families[doubled] / mean;
    EXPECT_GT(ratio, 1.7) << doubled;
    EXPECT_LT(ratio, 2.3) << doubled;
  }
  for (const auto& [family, count] : families)
    if (family != "倪" && family != "周") {
      // Only an upper bound is needed: a name that never came up already fails the size check.
      EXPECT_LT(count / mean, 1.4) << family;
    }

  // 156 distinct given-name characters; 寒 stands 13 times in 527 positions.
  EXPECT_EQ(givens.size(), 156u);
  // Each draw adds two given characters, hence 2 * draws. 13 / 527 is about 0.0247, or some 7,900
  // of 320,000.
  const double hanShare = givens["寒"] / (2.0 * draws);
  EXPECT_NEAR(hanShare, 13.0 / 527.0, 0.003);
  // An index range that stops one short would never reach this last character.
  const double youShare = givens["幼"] / (2.0 * draws);  // the string's last character
  EXPECT_GT(youShare, 0.0);
}
