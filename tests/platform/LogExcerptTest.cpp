// What of an outside text goes into a log line: all of a short one, the head and the length of a
// long one, never half a character.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"

using platform::Log;

TEST(LogExcerpt, KeepsAShortTextAndCutsALongOneToItsHeadAndLength) {
  const std::string fits(Log::ExcerptBytes, 'a');
  EXPECT_EQ(Log::Excerpt(""), "");
  EXPECT_EQ(Log::Excerpt(fits), fits);
  EXPECT_EQ(Log::Excerpt(fits + "b"), fits + "... (4097 bytes in all)");
  const std::string huge(10'000'000, 'x');
  EXPECT_EQ(Log::Excerpt(huge), std::string(Log::ExcerptBytes, 'x') + "... (10000000 bytes in all)");
}

TEST(LogExcerpt, NeverSplitsAUtf8Character) {
  std::string chinese;
  while (chinese.size() <= Log::ExcerptBytes) chinese += "\xE5\xBC\xA0";  // three bytes each
  const std::string cut = Log::Excerpt(chinese);
  // 4096 is not a multiple of three: the cut falls back to the last whole character.
  const std::size_t kept = Log::ExcerptBytes / 3 * 3;
  EXPECT_EQ(cut, chinese.substr(0, kept) + "... (" + std::to_string(chinese.size()) + " bytes in all)");
}
