// The zone offset is kept between look-ups, yet follows TZ at once and changes at a summer-time
// boundary even when asked for on both sides of it in a row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/core/LocalZone.h"

namespace {

class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", tz, 1);
  }
  ~ScopedTz() {
    if (m_old)
      setenv("TZ", m_old->c_str(), 1);
    else
      unsetenv("TZ");
  }

 private:
  std::optional<std::string> m_old;
};

// 2026-03-29 01:00:00 UTC: central Europe goes from UTC+1 to UTC+2.
constexpr std::time_t kSpringForward = 1774746000;

}  // namespace

TEST(LocalZone, FollowsTzAtOnce) {
  {
    const ScopedTz tz("UTC0");
    EXPECT_EQ(platform::LocalZone::offsetSeconds(kSpringForward), 0);
  }
  {
    const ScopedTz tz("XST-5:30");  // 5 h 30 min east of UTC, no summer time
    EXPECT_EQ(platform::LocalZone::offsetSeconds(kSpringForward), 5 * 3600 + 1800);
  }
}

TEST(LocalZone, ChangesAtASummerTimeBoundary) {
  const ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(platform::LocalZone::offsetSeconds(kSpringForward - 1), 3600);
  EXPECT_EQ(platform::LocalZone::offsetSeconds(kSpringForward), 7200);
  EXPECT_EQ(platform::LocalZone::offsetSeconds(kSpringForward - 1), 3600) << "and back, for a clock set back";
}
