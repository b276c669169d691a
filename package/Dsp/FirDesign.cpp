// FIR design by the Kaiser window method: shape parameter, length estimate,
// the I0 window function and the windowed ideal impulse responses.
#include <cmath>
#include <cstdint>

#include "DspCommon.h"
#include "vandrel/Dsp.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel {

using dsp_detail::kPi;
using dsp_detail::ToSingle;

namespace {

// The stop-band attenuation -20 log10(ripple) in 32 bits. The logarithm of 0
// and of a negative (or NaN) ripple has no value; they fail the way the
// platform's logarithm does, before anything is written.
float Attenuation(float ripple) {
  if (ripple == 0.0f) throw EZeroDivide();
  if (!(ripple > 0.0f)) throw EInvalidOp();
  return ToSingle(-20.0 * std::log10(static_cast<double>(ripple)));
}

// Round to nearest with halves to even, independent of the floating-point
// environment's rounding mode.
double RoundHalfEven(double x) {
  const double r = std::round(x);  // halves away from zero
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return r;
}

}  // namespace

float FIRBeta(float a) {
  const double ad = a;
  if (ad > 50.0) return ToSingle(0.1102 * (ad - 8.7));
  if (ad >= 21.0) {
    const double excess = ad - 21.0;
    // exp(0.4 ln 0) would be exp(-inf); the power of 0 is 0.
    const double power = excess > 0.0 ? std::exp(0.4 * std::log(excess)) : 0.0;
    return ToSingle(0.5842 * power + 0.07886 * excess);
  }
  return 0.0f;
}

int32_t FIRSize(float f1, float f2, float fn, float ripple) {
  const float a = Attenuation(ripple);
  if (fn == 0.0f) throw EZeroDivide();
  const float width = ToSingle(kPi * (static_cast<double>(f2) - f1) / fn);
  const double den = 2.285 * static_cast<double>(width);
  const double num = static_cast<double>(a) - 8.0;
  if (den == 0.0) {
    if (num == 0.0) throw EInvalidOp();
    throw EZeroDivide();
  }
  const double l = RoundHalfEven(num / den);
  // Leaves room for the raise to even below.
  if (!(l >= -2147483646.0 && l <= 2147483646.0)) throw EInvalidOp();
  auto n = static_cast<int32_t>(l);
  if (n % 2 != 0) n += 1;
  return n;
}

float Bessel(float x) {
  const double xx = static_cast<double>(x) * x;
  float term = 1.0f;
  float sum = 1.0f;
  int32_t k = 0;
  // sum >= 1 for every finite x, so the loop ends once the terms shrink; an
  // overflowing sum (+Inf) makes the test NaN, which ends it as well.
  while (static_cast<double>(term) - 2e-9 * static_cast<double>(sum) > 0.0) {
    k += 2;
    const double kk = static_cast<double>(k) * k;
    term = ToSingle(xx * term / kk);
    sum = ToSingle(static_cast<double>(sum) + term);
  }
  return sum;
}

void FIRImpuls(int n, float f1, float f2, float f3, float f4, float fn, float ripple, float* h,
               int type) {
  if (n <= 0 || h == nullptr || type < 0 || type > 3) return;
  if (fn == 0.0f) throw EZeroDivide();
  const float half1 = ToSingle((static_cast<double>(f1) + f2) / 2.0);
  const float half2 = ToSingle((static_cast<double>(f3) + f4) / 2.0);
  const float wc1 = ToSingle(static_cast<double>(half1) / fn);
  const float wc2 = ToSingle(static_cast<double>(half2) / fn);
  const float beta = FIRBeta(Attenuation(ripple));
  const double i0beta = Bessel(beta);
  const int m = n / 2;

  double centre = 0.0;
  switch (type) {
    case 0:
      centre = wc1;
      break;
    case 1:
      centre = 1.0 - wc1;
      break;
    case 2:
      centre = static_cast<double>(wc2) - wc1;
      break;
    default:
      centre = 1.0 - wc2 + wc1;
      break;
  }

  for (int i = 0; i < n; ++i) {
    const int k = i - m;
    if (k == 0) {
      h[i] = ToSingle(centre);
      continue;
    }
    const double kd = k;
    const double s1 = std::sin(kPi * wc1 * kd);
    double num = 0.0;
    switch (type) {
      case 0:
        num = s1;
        break;
      case 1:
        num = -s1;
        break;
      case 2:
        num = std::sin(kPi * wc2 * kd) - s1;
        break;
      default:
        num = s1 - std::sin(kPi * wc2 * kd);
        break;
    }
    const double r = kd / m;
    const float arg = ToSingle(beta * std::sqrt(1.0 - r * r));
    const double w = Bessel(arg);
    h[i] = ToSingle(num / (kd * kPi) * w / i0beta);
  }
}

}  // namespace vandrel
