#include "platform/core/PortableMath.h"

#include <cmath>
#include <limits>

// Only operations that IEEE 754 rounds exactly are used below: +, -, *, /, sqrt, fmod, fabs,
// copysign and comparisons. (fmod, fabs and copysign are exact by definition in every C library.)
namespace platform::portable {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts, the first two of 33 significant bits, so that k times either is exact for
// |k| < 2^20 (Cody and Waite's reduction).
constexpr double kHalfPiHigh = 0x1.921fb544p+0;
constexpr double kHalfPiMiddle = 0x1.0b4611a6p-34;
constexpr double kHalfPiLow = 0x1.3198a2e037073p-69;
// Adding and taking away 1.5 * 2^52 rounds a double below 2^51 to the nearest integer.
constexpr double kRoundToInteger = 0x1.8p52;
// Past this, the argument is first brought into [-2pi, 2pi] by fmod (exact, if not the true
// remainder of the real number); below it the reduction above holds its accuracy.
constexpr double kLargeArgument = 0x1p30;

// r in [-pi/4, pi/4] (a little past, from rounding) and the quadrant of x = r + k pi/2, k mod 4.
double reduce(double x, int& quadrant) {
  if (std::fabs(x) > kLargeArgument) x = std::fmod(x, kTwoPi);
  const double k = (x * kTwoOverPi + kRoundToInteger) - kRoundToInteger;
  quadrant = static_cast<int>(static_cast<long long>(k) & 3);  // k is a whole number below 2^31
  return ((x - k * kHalfPiHigh) - k * kHalfPiMiddle) - k * kHalfPiLow;
}

// Taylor series on the reduced range: at pi/4 the first term left out is below 1e-19 of the result.
// The polynomials in r^2 are summed in pairs of terms (Estrin's scheme) rather than one term after
// another: the same accuracy in half the chain of dependent steps, and the simulation takes a sine
// and a cosine for every orbiting thing in every tick.
double sinKernel(double r) {
  constexpr double s3 = -1.0 / 6, s5 = 1.0 / 120, s7 = -1.0 / 5040, s9 = 1.0 / 362880, s11 = -1.0 / 39916800,
                   s13 = 1.0 / 6227020800.0, s15 = -1.0 / 1307674368000.0, s17 = 1.0 / 355687428096000.0;
  const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  const double p = ((s3 + r2 * s5) + r4 * (s7 + r2 * s9)) + r8 * ((s11 + r2 * s13) + r4 * (s15 + r2 * s17));
  return r + r * r2 * p;
}

double cosKernel(double r) {
  constexpr double c4 = 1.0 / 24, c6 = -1.0 / 720, c8 = 1.0 / 40320, c10 = -1.0 / 3628800, c12 = 1.0 / 479001600.0,
                   c14 = -1.0 / 87178291200.0, c16 = 1.0 / 20922789888000.0, c18 = -1.0 / 6402373705728000.0;
  const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  const double p = ((c4 + r2 * c6) + r4 * (c8 + r2 * c10)) + r8 * ((c12 + r2 * c14) + r4 * (c16 + r2 * c18));
  return (1.0 - 0.5 * r2) + r4 * p;
}

// atan on [0, 1]: past tan(pi/8), atan t = pi/4 + atan((t - 1)/(t + 1)); then one halving of the
// angle, atan u = 2 atan(u / (1 + sqrt(1 + u^2))), leaves |v| < 0.2, where the series to v^25
// leaves out less than 1e-18 of the result.
double atanUnit(double t) {
  double base = 0;
  if (t > 0.41421356237309515) {
    base = kQuarterPi;
    t = (t - 1.0) / (t + 1.0);
  }
  const double v = t / (1.0 + std::sqrt(1.0 + t * t));
  const double v2 = v * v;
  double p = 1.0 / 25;
  for (int n = 23; n >= 3; n -= 2) p = 1.0 / n - v2 * p;
  const double atanV = v - v * v2 * p;
  return base + 2.0 * atanV;
}

}  // namespace

void sinCos(double x, double& s, double& c) {
  if (!std::isfinite(x)) {
    s = c = kNaN;
    return;
  }
  if (x == 0) {  // keeps the sign of a zero, as sin(-0) = -0
    s = x;
    c = 1;
    return;
  }
  int quadrant = 0;
  const double r = reduce(x, quadrant);
  const double sr = sinKernel(r), cr = cosKernel(r);
  switch (quadrant) {
    case 0: s = sr; c = cr; break;
    case 1: s = cr; c = -sr; break;
    case 2: s = -sr; c = -cr; break;
    default: s = -cr; c = sr; break;
  }
}

double sin(double x) {
  double s, c;
  sinCos(x, s, c);
  return s;
}

double cos(double x) {
  double s, c;
  sinCos(x, s, c);
  return c;
}

double tan(double x) {
  if (!std::isfinite(x)) return kNaN;
  if (x == 0) return x;
  int quadrant = 0;
  const double r = reduce(x, quadrant);
  const double sr = sinKernel(r), cr = cosKernel(r);
  return (quadrant & 1) ? -cr / sr : sr / cr;
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const double ay = std::fabs(y), ax = std::fabs(x);
  double a;
  if (ay == 0) {
    a = std::signbit(x) ? kPi : 0.0;
  } else if (std::isinf(ax) && std::isinf(ay)) {
    a = std::signbit(x) ? 3 * kQuarterPi : kQuarterPi;
  } else if (std::isinf(ax)) {
    a = std::signbit(x) ? kPi : 0.0;
  } else {
    a = ay <= ax ? atanUnit(ay / ax) : kHalfPi - atanUnit(ax / ay);
    if (std::signbit(x)) a = kPi - a;
  }
  return std::copysign(a, y);
}

}  // namespace platform::portable
