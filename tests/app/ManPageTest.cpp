// orbit-hop(6) lists every option of --help and every configuration key, and nothing else.
#include <gtest/gtest.h>

#include "ManPage.h"
#include "app/CommandLine.h"
#include "app/GameConfigCheck.h"

namespace {

TEST(GameManPageTest, ListsEveryOptionAndEveryKey) {
  const auto page = testsupport::ManPage::read(ORBIT_SOURCE_DIR "/data/man/orbit-hop.6");
  const auto options = testsupport::ManPage::optionsOf(app::usage());
  ASSERT_TRUE(options.count("--screenshot"));
  EXPECT_EQ(page.options, options);
  const auto& known = app::knownGameKeys();
  EXPECT_EQ(page.keys, std::set<std::string>(known.begin(), known.end()));
}

}  // namespace
