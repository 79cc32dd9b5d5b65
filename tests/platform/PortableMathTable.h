/*
 * Turns stored bit patterns into arguments, runs the portable trigonometry on them and reports
 * each result that differs, as text. The case structs hold a row's arguments and wanted results as
 * unsigned integers; fromBits makes the real arguments, and check compares one result and appends
 * a line to a shared list if it is wrong. mismatches() walks the four tables in turn and returns
 * that list. It uses no test framework, so a GoogleTest case or a plain program can call it and
 * decide how to fail.
 */
#pragma once
// Results of platform::portable's functions, as bit patterns, computed once by that implementation:
// every build of the game (native, and the browser's under node: web/checks/PortableMathCheck.cpp)
// must give exactly these, or run records would not replay across builds. Inputs cover the reduced
// range, every quadrant, the angles the simulation meets, the large-argument path, signed zeros,
// infinities and NaN (a NaN is compared as a NaN, since its sign and payload are not fixed).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/PortableMath.h"

namespace portable_math_table {

// A row is one argument followed by its three wanted results, all as the bits of a 64-bit double:
// 0x3fe0000000000000 is 0.5. Integers keep 0 and -0 apart and leave no decimal conversion to a
// compiler. Rows are filled by position, so the order of the fields must not change.
struct DoubleCase {
  std::uint64_t x, sin, cos, tan;
};
// The 32-bit twin of DoubleCase. The narrower integers also steer the comparison, because check
// takes its bit type from the wanted value.
struct FloatCase {
  std::uint32_t x, sin, cos, tan;
};
// The fields stand in the order of the call, y before x. Swapping them would still compile, since
// both are the same integer type, but would turn atan2(3, 4) into atan2(4, 3).
struct Atan2Case {
  std::uint64_t y, x, atan2;
};
// The same order as Atan2Case, with 32-bit patterns for float arguments and results.
struct Atan2FloatCase {
  std::uint32_t y, x, atan2;
};

// clang-format off
inline const DoubleCase kDoubleCases[] = {
    {0x0000000000000000ULL, 0x0000000000000000ULL, 0x3ff0000000000000ULL, 0x0000000000000000ULL},  // 0
    {0x8000000000000000ULL, 0x8000000000000000ULL, 0x3ff0000000000000ULL, 0x8000000000000000ULL},  // -0
    {0x01a56e1fc2f8f359ULL, 0x01a56e1fc2f8f359ULL, 0x3ff0000000000000ULL, 0x01a56e1fc2f8f359ULL},  // 1e-300
    {0x3e112e0be826d695ULL, 0x3e112e0be826d695ULL, 0x3ff0000000000000ULL, 0x3e112e0be826d695ULL},  // 1.0000000000000001e-09
    {0x3fe0000000000000ULL, 0x3fdeaee8744b05f0ULL, 0x3fec1528065b7d50ULL, 0x3fe17b4f5bf3474aULL},  // 0.5
    {0x3fe921fb54442d18ULL, 0x3fe6a09e667f3bccULL, 0x3fe6a09e667f3bcdULL, 0x3fefffffffffffffULL},  // 0.78539816339744828
    {0x3fe921fb54442d19ULL, 0x3fe6a09e667f3bcdULL, 0x3fe6a09e667f3bccULL, 0x3ff0000000000001ULL},  // 0.78539816339744839
    {0x3ff0000000000000ULL, 0x3feaed548f090ceeULL, 0x3fe14a280fb5068cULL, 0x3ff8eb245cbee3a5ULL},  // 1
    {0x3ff921fb54442d18ULL, 0x3ff0000000000000ULL, 0x3c91a62633145c07ULL, 0x434d02967c31cdb5ULL},  // 1.5707963267948966
    {0x4000000000000000ULL, 0x3fed18f6ead1b445ULL, 0xbfdaa22657537205ULL, 0xc0017af62e0950f7ULL},  // 2
    {0x400921fb54442d18ULL, 0x3ca1a62633145c07ULL, 0xbff0000000000000ULL, 0xbca1a62633145c07ULL},  // 3.1415926535897931
    {0xc00921fb54442d18ULL, 0xbca1a62633145c07ULL, 0xbff0000000000000ULL, 0x3ca1a62633145c07ULL},  // -3.1415926535897931
    {0x4012d97c7f3321d2ULL, 0xbff0000000000000ULL, 0xbcaa79394c9e8a0aULL, 0x4333570efd768923ULL},  // 4.7123889803846897
    {0x401921fb54442d18ULL, 0xbcb1a62633145c07ULL, 0x3ff0000000000000ULL, 0xbcb1a62633145c07ULL},  // 6.2831853071795862
    {0x4024000000000000ULL, 0xbfe1689ef5f34f53ULL, 0xbfead9ac890c6b1fULL, 0x3fe4bf5f34be3783ULL},  // 10
    {0xc024000000000000ULL, 0x3fe1689ef5f34f53ULL, 0xbfead9ac890c6b1fULL, 0xbfe4bf5f34be3783ULL},  // -10
    {0x4059100000000000ULL, 0xbfd1bf00980dc35dULL, 0x3feebec72ba6b0ecULL, 0xbfd278694556d190ULL},  // 100.25
    {0x408f40cccccccccdULL, 0x3fec1fe3d1572578ULL, 0x3fde877c03f65b77ULL, 0x3ffd7abfb49121beULL},  // 1000.1
    {0x40c81cd6c8b43958ULL, 0xbfe687d5890974a5ULL, 0x3fe6b94c3bbe24b7ULL, 0xbfefba5836323a4eULL},  // 12345.678
    {0x412e848000000000ULL, 0xbfd6664b2568d867ULL, 0x3fedf9df9906d32cULL, 0xbfd7e9768ab734c0ULL},  // 1000000
    {0xc12e848000000000ULL, 0x3fd6664b2568d867ULL, 0x3fedf9df9906d32cULL, 0x3fd7e9768ab734c0ULL},  // -1000000
    {0x4130000080000000ULL, 0x3fe7c2bb1d7c0924ULL, 0x3fe56f3082d8f8a6ULL, 0x3ff1bc8d2742d229ULL},  // 1048576.5
    {0x41ddcd6500000000ULL, 0x3fed454eef10bd7fULL, 0x3fd9dcef4acb960dULL, 0x40021bb040dab67eULL},  // 2000000000
    {0x430c6bf526340000ULL, 0x3feacdc9d9884217ULL, 0xbfe17ae632761c3aULL, 0xbff888c94a5d4833ULL},  // 1000000000000000
    {0xfe37e43c8800759cULL, 0x3fe52ec076f4df9dULL, 0x3fe7fc3f18dde1daULL, 0x3fec42c17255ba35ULL},  // -1.0000000000000001e+300
    {0x7ff0000000000000ULL, 0x7ff8000000000000ULL, 0x7ff8000000000000ULL, 0x7ff8000000000000ULL},  // inf
    {0xfff0000000000000ULL, 0x7ff8000000000000ULL, 0x7ff8000000000000ULL, 0x7ff8000000000000ULL},  // -inf
    {0x7ff8000000000000ULL, 0x7ff8000000000000ULL, 0x7ff8000000000000ULL, 0x7ff8000000000000ULL},  // nan
};
// Single precision needs rows of its own, because its arguments are different numbers. The float
// nearest pi, 0x40490fdb, lies just above pi, so its sine is a tiny negative number (0xb3bbbd2e);
// the double nearest pi lies just below, and its sine in the table above is a tiny positive one.
inline const FloatCase kFloatCases[] = {
    {0x00000000U, 0x00000000U, 0x3f800000U, 0x00000000U},  // 0
    {0x80000000U, 0x80000000U, 0x3f800000U, 0x80000000U},  // -0
    {0x3d4ccccdU, 0x3d4cb6f5U, 0x3f7fae19U, 0x3d4cf889U},  // 0.0500000007
    {0xbe99999aU, 0xbe974e6dU, 0x3f7490efU, 0xbe9e6153U},  // -0.300000012
    {0x3f32b8c2U, 0x3f248dbaU, 0x3f441b7dU, 0x3f56cf3bU},  // 0.69813168
    {0x3f490fdbU, 0x3f3504f3U, 0x3f3504f3U, 0x3f800000U},  // 0.785398185
    {0x3fa66666U, 0x3f76abc0U, 0x3e88f59dU, 0x406688d6U},  // 1.29999995
    {0x3fc90fdbU, 0x3f800000U, 0xb33bbd2eU, 0xcbae8a4aU},  // 1.57079637
    {0x40200000U, 0x3f193578U, 0xbf4d17bfU, 0xbf3f3cdaU},  // 2.5
    {0x40490fdbU, 0xb3bbbd2eU, 0xbf800000U, 0x33bbbd2eU},  // 3.14159274
    {0x407b53d1U, 0xbf3504f2U, 0xbf3504f4U, 0x3f7ffffeU},  // 3.92699075
    {0x40afeddfU, 0xbf3504f5U, 0x3f3504f1U, 0xbf800002U},  // 5.497787
    {0x40c90fdbU, 0x343bbd2eU, 0x3f800000U, 0x343bbd2eU},  // 6.28318548
    {0x415b3333U, 0x3f67eca5U, 0x3ed8c492U, 0x4008f328U},  // 13.6999998
    {0x42c8999aU, 0xbe6a686bU, 0x3f7933cdU, 0xbe70cd4fU},  // 100.300003
    {0x44156666U, 0x3f24678cU, 0x3f443b81U, 0x3f567a61U},  // 597.599976
    {0x447a2000U, 0x3f7eca46U, 0x3dc6dffcU, 0x4123fcf9U},  // 1000.5
    {0xc5129200U, 0xbf7f4d0dU, 0x3d973df1U, 0xc158115eU},  // -2345.125
    {0x47800026U, 0x3ee6b90cU, 0xbf6488aeU, 0xbf0139dcU},  // 65536.2969
    {0x4be4e1c0U, 0x3f76d13eU, 0xbe87e65dU, 0xc0687849U},  // 30000000
    {0x7f800000U, 0x7fc00000U, 0x7fc00000U, 0x7fc00000U},  // inf
};
// Signed zeros choose the side of the cut along negative x: atan2(0, -1) is pi, while atan2(-0,
// -1) is -pi. The two rows near 0.41421356 lie just below and just above tan(pi/8), two units in
// the last place apart, and their results differ by two units as well, from 0x3fd921fb54442d18 to
// 0x3fd921fb54442d1a.
inline const Atan2Case kAtan2Cases[] = {
    {0x3ff0000000000000ULL, 0x3ff0000000000000ULL, 0x3fe921fb54442d18ULL},  // atan2(1, 1)
    {0x3ff0000000000000ULL, 0xbff0000000000000ULL, 0x4002d97c7f3321d2ULL},  // atan2(1, -1)
    {0xbff0000000000000ULL, 0xbff0000000000000ULL, 0xc002d97c7f3321d2ULL},  // atan2(-1, -1)
    {0xbff0000000000000ULL, 0x3ff0000000000000ULL, 0xbfe921fb54442d18ULL},  // atan2(-1, 1)
    {0x0000000000000000ULL, 0x3ff0000000000000ULL, 0x0000000000000000ULL},  // atan2(0, 1)
    {0x0000000000000000ULL, 0xbff0000000000000ULL, 0x400921fb54442d18ULL},  // atan2(0, -1)
    {0x8000000000000000ULL, 0xbff0000000000000ULL, 0xc00921fb54442d18ULL},  // atan2(-0, -1)
    {0x8000000000000000ULL, 0x0000000000000000ULL, 0x8000000000000000ULL},  // atan2(-0, 0)
    {0x0000000000000000ULL, 0x8000000000000000ULL, 0x400921fb54442d18ULL},  // atan2(0, -0)
    {0x3ff0000000000000ULL, 0x0000000000000000ULL, 0x3ff921fb54442d18ULL},  // atan2(1, 0)
    {0xbff0000000000000ULL, 0x0000000000000000ULL, 0xbff921fb54442d18ULL},  // atan2(-1, 0)
    {0x4008000000000000ULL, 0x4010000000000000ULL, 0x3fe4978fa3269ee1ULL},  // atan2(3, 4)
    {0xc010000000000000ULL, 0x4008000000000000ULL, 0xbfedac670561bb4fULL},  // atan2(-4, 3)
    {0x3ddb7cdfd9d7bdbbULL, 0x3ff0000000000000ULL, 0x3ddb7cdfd9d7bdbbULL},  // atan2(1e-10, 1)
    {0x3ff0000000000000ULL, 0x3ddb7cdfd9d7bdbbULL, 0x3ff921fb543d4de0ULL},  // atan2(1, 1e-10)
    {0x3fda827999fcef32ULL, 0x3ff0000000000000ULL, 0x3fd921fb54442d18ULL},  // atan2(0.41421356237309503, 1)
    {0x3fda827999fcef34ULL, 0x3ff0000000000000ULL, 0x3fd921fb54442d1aULL},  // atan2(0.41421356237309515, 1)
    {0x405ed9999999999aULL, 0xc081be6666666666ULL, 0x40076bb48cb8624dULL},  // atan2(123.40000000000001, -567.79999999999995)
    {0xc041a00000000000ULL, 0x4029800000000000ULL, 0xbff3946adc75c908ULL},  // atan2(-35.25, 12.75)
    {0x7ff0000000000000ULL, 0x7ff0000000000000ULL, 0x3fe921fb54442d18ULL},  // atan2(inf, inf)
    {0x7ff0000000000000ULL, 0xfff0000000000000ULL, 0x4002d97c7f3321d2ULL},  // atan2(inf, -inf)
    {0xfff0000000000000ULL, 0x3ff0000000000000ULL, 0xbff921fb54442d18ULL},  // atan2(-inf, 1)
    {0x3ff0000000000000ULL, 0x7ff0000000000000ULL, 0x0000000000000000ULL},  // atan2(1, inf)
    {0x3ff0000000000000ULL, 0xfff0000000000000ULL, 0x400921fb54442d18ULL},  // atan2(1, -inf)
    {0x7ff8000000000000ULL, 0x3ff0000000000000ULL, 0x7ff8000000000000ULL},  // atan2(nan, 1)
};
// These wanted values are floats in their own right: atan2(0, -3) is 0x40490fdb, pi rounded to
// single precision.
inline const Atan2FloatCase kAtan2FloatCases[] = {
    {0x3f800000U, 0x3f800000U, 0x3f490fdbU},  // atan2(1, 1)
    {0xbf800000U, 0xbf800000U, 0xc016cbe4U},  // atan2(-1, -1)
    {0x420ccccdU, 0xc14b3333U, 0x3ff56217U},  // atan2(35.2000008, -12.6999998)
    {0xbf000000U, 0x42410000U, 0xbc29c6bcU},  // atan2(-0.5, 48.25)
    {0x43200000U, 0x3a83126fU, 0x3fc90fa6U},  // atan2(160, 0.00100000005)
    {0xc0f00000U, 0xc2b40000U, 0xc043bdabU},  // atan2(-7.5, -90)
    {0x00000000U, 0xc0400000U, 0x40490fdbU},  // atan2(0, -3)
    {0x40000000U, 0x00000000U, 0x3fc90fdbU},  // atan2(2, 0)
};
// clang-format on

template <typename Bits, typename Real>
Real fromBits(Bits b) {
  // Left unset on purpose, since the copy below fills all of its bytes.
  Real v;
  // Copying the bytes keeps the pattern exactly, where a cast would convert the integer's value
  // and reading through a pointer of another type would be undefined. The size is that of Real, so
  // Bits must have the same width: the callers pair 64 bits with double and 32 bits with float.
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Callers name neither type: Real follows from the result passed in and Bits from the wanted
// pattern, so the two must be of equal size. A match leaves the list untouched; a difference adds
// one line, and the run goes on to the next value.
template <typename Bits, typename Real>
void check(std::vector<std::string>& out, const std::string& what, Real got, Bits want) {
  // The wanted value is needed as a real number too, for the NaN test and for the message.
  const Real expected = fromBits<Bits, Real>(want);
  Bits gotBits;
  std::memcpy(&gotBits, &got, sizeof got);
  // Comparing with == on the reals would be wrong both ways: it takes 0 for -0, and it never finds
  // a NaN equal to a NaN. Here a sine of -0 that came out as 0 differs in the top bit and is
  // reported, while a NaN with bits 0xfff8000000000000 still passes where 0x7ff8000000000000 is
  // wanted.
  if (gotBits == want || (std::isnan(got) && std::isnan(expected))) return;
  char text[160];
  // The %a format writes the value in hexadecimal, so no digit is lost to rounding, and widening a
  // float to double for it is exact. The casts to unsigned long long match %llx for both widths. A
  // text longer than the buffer would be cut, not overrun.
  std::snprintf(text, sizeof text, "%s = %a (bits %llx), expected %a (bits %llx)", what.c_str(), static_cast<double>(got),
                static_cast<unsigned long long>(gotBits), static_cast<double>(expected), static_cast<unsigned long long>(want));
  out.emplace_back(text);
}

// Every result that differs from the table, described; empty when all match.
inline std::vector<std::string> mismatches() {
  namespace pm = platform::portable;
  std::vector<std::string> out;
  // Shared by the four loops and rewritten at the start of each row. That is fine because each
  // label is built as a new string from it before the next row begins.
  char arg[96];
  for (const DoubleCase& c : kDoubleCases) {
    const double x = fromBits<std::uint64_t, double>(c.x);
    std::snprintf(arg, sizeof arg, "(%a)", x);
    // The double argument selects the double version of the function, and c.sin supplies the
    // 64-bit pattern to hold it against. The label reads like the call, for example sin(0x1p-1)
    // for 0.5.
    check(out, std::string("sin") + arg, pm::sin(x), c.sin);
    check(out, std::string("cos") + arg, pm::cos(x), c.cos);
    check(out, std::string("tan") + arg, pm::tan(x), c.tan);
    double s = 0, co = 0;
    // The combined call has to give the very bits of the separate sine and cosine, so it is held
    // to the same two columns. Its own label tells which of the two routes went wrong.
    pm::sinCos(x, s, co);
    check(out, std::string("sinCos.sin") + arg, s, c.sin);
    check(out, std::string("sinCos.cos") + arg, co, c.cos);
  }
  for (const FloatCase& c : kFloatCases) {
    const float x = fromBits<std::uint32_t, float>(c.x);
    // The f after %a is a literal letter, so a failing label such as sin(0x1p+0f) shows that the
    // float version was called. The cast only spells out the widening that a variadic call makes
    // anyway.
    std::snprintf(arg, sizeof arg, "(%af)", static_cast<double>(x));
    check(out, std::string("sin") + arg, pm::sin(x), c.sin);
    check(out, std::string("cos") + arg, pm::cos(x), c.cos);
    check(out, std::string("tan") + arg, pm::tan(x), c.tan);
  }
  for (const Atan2Case& c : kAtan2Cases) {
    const double y = fromBits<std::uint64_t, double>(c.y), x = fromBits<std::uint64_t, double>(c.x);
    // Both arguments go into the label in the order of the call, y first, matching the remarks
    // beside the rows.
    std::snprintf(arg, sizeof arg, "(%a, %a)", y, x);
    check(out, std::string("atan2") + arg, pm::atan2(y, x), c.atan2);
  }
  for (const Atan2FloatCase& c : kAtan2FloatCases) {
    // Decoding to float, not double, is what makes the call below choose the single-precision
    // atan2.
    const float y = fromBits<std::uint32_t, float>(c.y), x = fromBits<std::uint32_t, float>(c.x);
    std::snprintf(arg, sizeof arg, "(%af, %af)", static_cast<double>(y), static_cast<double>(x));
    check(out, std::string("atan2") + arg, pm::atan2(y, x), c.atan2);
  }
  return out;
}

}  // namespace portable_math_table
