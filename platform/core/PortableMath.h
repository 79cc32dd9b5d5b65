#pragma once
// The trigonometry the simulation uses, written here in plain double arithmetic (sums, products,
// quotients and square roots, which IEEE 754 fixes to the bit) so that every build computes the same
// bits: the C library's sin, cos, tan and atan2 differ between platforms (glibc even picks a variant
// by the processor it runs on), and a run record replayed on another build would fly another course.
// The code that calls these is compiled without contracted multiply-adds (-ffp-contract=off) for the
// same reason.
//
// Accuracy: within a few units in the last place of a double for |x| below 2^20; the single-precision
// forms round that result once. Larger arguments are reduced less exactly but still the same way on
// every build. NaN and infinities give NaN for sin, cos and tan; atan2 follows C's special cases.
namespace platform::portable {

double sin(double x);
double cos(double x);
double tan(double x);
// Both at once, from one argument reduction.
void sinCos(double x, double& s, double& c);
double atan2(double y, double x);

inline float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }
inline float tan(float x) { return static_cast<float>(tan(static_cast<double>(x))); }
inline float atan2(float y, float x) { return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x))); }

}  // namespace platform::portable
