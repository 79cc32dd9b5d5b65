// The simulation's own trigonometry: bit for bit what the table holds (the browser build runs the
// same table under node), close to the true values (libm's long double as the reference), and C's
// answers for the special cases of atan2.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/core/PortableMath.h"
#include "tests/platform/PortableMathTable.h"

namespace {

namespace pm = platform::portable;

// The distance from the reference in units of the last place of the double nearest to it.
double ulps(double got, long double reference) {
  const double r = static_cast<double>(reference);
  const double unit = std::nextafter(std::fabs(r), std::numeric_limits<double>::infinity()) - std::fabs(r);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - reference) / unit);
}

TEST(PortableMath, GivesExactlyTheBitsOfTheTable) {
  for (const std::string& m : portable_math_table::mismatches()) ADD_FAILURE() << m;
}

TEST(PortableMath, StaysWithinAFewUnitsInTheLastPlaceAndRoundsSinglePrecisionCorrectly) {
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> wide(-2000.0, 2000.0), narrow(-4.0, 4.0);
  double worstSin = 0, worstCos = 0, worstTan = 0, worstAtan2 = 0;
  int floatMisses = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = i % 2 ? wide(g) : narrow(g), y = wide(g);
    worstSin = std::max(worstSin, ulps(pm::sin(x), sinl(x)));
    worstCos = std::max(worstCos, ulps(pm::cos(x), cosl(x)));
    worstTan = std::max(worstTan, ulps(pm::tan(x), tanl(x)));
    worstAtan2 = std::max(worstAtan2, ulps(pm::atan2(y, x), atan2l(y, x)));
    // A double result this close rounds to the single-precision value nearest the true one, but
    // for a true value within a few double units of a halfway point (about one in 10^7 draws).
    const float xf = static_cast<float>(x), yf = static_cast<float>(y);
    floatMisses += pm::sin(xf) != static_cast<float>(sinl(xf));
    floatMisses += pm::cos(xf) != static_cast<float>(cosl(xf));
    floatMisses += pm::atan2(yf, xf) != static_cast<float>(atan2l(yf, xf));
  }
  EXPECT_LE(worstSin, 2.0);
  EXPECT_LE(worstCos, 2.0);
  EXPECT_LE(worstTan, 4.0);
  EXPECT_LE(worstAtan2, 4.0);
  EXPECT_LE(floatMisses, 1);
  // Far arguments lose accuracy but keep their range.
  for (const double far : {1e9, -3e12, 1e300}) {
    EXPECT_LE(std::fabs(pm::sin(far)), 1.0);
    EXPECT_NEAR(pm::sin(far) * pm::sin(far) + pm::cos(far) * pm::cos(far), 1.0, 1e-15);
  }
}

TEST(PortableMath, Atan2AnswersCsSpecialCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[][2] = {{0.0, 1},    {-0.0, 1},   {0.0, -1},  {-0.0, -1},  {0.0, 0.0},  {-0.0, 0.0}, {0.0, -0.0},
                             {-0.0, -0.0}, {1, 0.0},   {-1, -0.0}, {inf, 1},    {-inf, -1},  {1, inf},    {-1, inf},
                             {1, -inf},   {-1, -inf},  {inf, inf}, {-inf, -inf}, {inf, -inf}, {-inf, inf}};
  for (const auto& [y, x] : cases) {
    SCOPED_TRACE(testing::Message() << "atan2(" << y << ", " << x << ")");
    const double want = std::atan2(y, x), got = pm::atan2(y, x);
    EXPECT_EQ(std::signbit(got), std::signbit(want));
    EXPECT_NEAR(got, want, 1e-15);
  }
  EXPECT_TRUE(std::isnan(pm::atan2(std::nan(""), 1.0)));
  EXPECT_TRUE(std::isnan(pm::sin(inf)));
  EXPECT_TRUE(std::isnan(pm::cos(-inf)));
  EXPECT_TRUE(std::isnan(pm::tan(std::nan(""))));
}

}  // namespace
