// orbit-hop-cloud(8) lists every option of --help and every configuration key, and nothing else.
#include <gtest/gtest.h>

#include "ManPage.h"
#include "service/setup/ServiceCommandLine.h"
#include "service/setup/ServiceConfig.h"

namespace {

TEST(ServiceManPageTest, ListsEveryOptionAndEveryKey) {
  const auto page = testsupport::ManPage::read(ORBIT_SOURCE_DIR "/data/man/orbit-hop-cloud.8");
  auto options = testsupport::ManPage::optionsOf(service::serviceUsage());
  ASSERT_TRUE(options.count("--check-config"));
  options.insert("admin");  // the word that starts the operator's commands
  EXPECT_EQ(page.options, options);
  const auto& known = service::ServiceConfig::knownKeys();
  EXPECT_EQ(page.keys, std::set<std::string>(known.begin(), known.end()));
}

}  // namespace
