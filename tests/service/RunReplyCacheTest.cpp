// The records kept for watching: found by run id, the least recently used going first past the bound.
#include <gtest/gtest.h>

#include "service/api/RunReplyCache.h"

namespace {

TEST(RunReplyCacheTest, KeepsRecordsWithinItsBoundDroppingTheLeastRecentlyUsed) {
  service::RunReplyCache cache(100);
  EXPECT_FALSE(cache.find(1));
  cache.keep(1, std::string(40, 'a'));
  cache.keep(2, std::string(40, 'b'));
  ASSERT_EQ(cache.find(1), std::string(40, 'a'));  // 1 is now the more recently used
  cache.keep(3, std::string(40, 'c'));              // past 100 bytes: 2 goes
  EXPECT_FALSE(cache.find(2));
  EXPECT_EQ(cache.find(1), std::string(40, 'a'));
  EXPECT_EQ(cache.find(3), std::string(40, 'c'));
  EXPECT_EQ(cache.bytes(), 80u);
  cache.keep(4, std::string(101, 'd'));  // larger than the whole bound: not kept, nothing dropped
  EXPECT_FALSE(cache.find(4));
  EXPECT_EQ(cache.bytes(), 80u);
  cache.keep(1, "other");  // a run's record never changes: the first kept stays
  EXPECT_EQ(cache.find(1), std::string(40, 'a'));
}

}  // namespace
