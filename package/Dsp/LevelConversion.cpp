// Conversions between amplitude, RMS, power and decibel levels.
#include <algorithm>
#include <cmath>

#include "DspCommon.h"
#include "Kernels.h"
#include "vandrel/Dsp.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel {

using dsp_detail::ToSingle;

namespace {
// sqrt 2 held in 32 bits: the RMS of a unit sinusoid is 1 / kSqrt2Single.
constexpr float kSqrt2Single = 1.4142135f;
}  // namespace

// Where a rule is a single multiplication or division of two floats, the float
// operation is used: the double result rounded to 32 bits is the same value.

void AmpltToRms(int n, float* data) {
  if (n <= 0 || data == nullptr) return;
  for (int i = 0; i < n; ++i) data[i] = data[i] / kSqrt2Single;
}

void RmsToAmplt(int n, float* data) {
  if (n <= 0 || data == nullptr) return;
  for (int i = 0; i < n; ++i) data[i] = data[i] * kSqrt2Single;
}

void PowerToRms(int n, float* data) {
  if (n <= 0 || data == nullptr) return;
  for (int i = 0; i < n; ++i) data[i] = ToSingle(std::sqrt(static_cast<double>(data[i]) / 2.0));
}

void RmsToPower(int n, float* data) {
  if (n <= 0 || data == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const double x = data[i];
    data[i] = ToSingle(2.0 * x * x);
  }
}

void AmpltToPower(int n, float* data) {
  if (n <= 0 || data == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const double x = data[i];
    data[i] = ToSingle(x * x);
  }
}

void PowerToAmplt(int n, float* data) {
  if (n <= 0 || data == nullptr) return;
  for (int i = 0; i < n; ++i) data[i] = ToSingle(std::sqrt(static_cast<double>(data[i])));
}

void SpectrumToDB(int n, float* data, float span, float reference, uint8_t mode) {
  if (n <= 0 || data == nullptr) return;
  const auto log10s = dsp_detail::Kernels().logarithms10;
  // Every level needs a logarithm. A value without one (the logarithm of 0,
  // of a negative or of a NaN) raises the platform's floating-point error
  // where it occurs; the values converted before it stay converted.
  auto check = [](double x) {
    if (x == 0.0) throw EZeroDivide();
    if (!(x > 0.0)) throw EInvalidOp();
  };
  float floor;
  double ref;
  if (mode == 0) {
    floor = -span;
    ref = reference;
  } else {
    const double r = reference;
    check(r);
    double logRef;
    log10s(1, &r, &logRef);
    floor = ToSingle(20.0 * logRef - span);
    ref = 1.0;
  }
  const float zeroLevel = ToSingle(static_cast<double>(floor) / 20.0);
  constexpr int64_t kChunk = 512;
  double arg[kChunk], lg[kChunk];
  for (int64_t i0 = 0; i0 < n; i0 += kChunk) {
    const int64_t len = std::min<int64_t>(kChunk, n - i0);
    // The first value without a logarithm ends the conversion after the
    // values before it.
    int64_t valid = 0;
    bool zeroRef = false;
    double bad = 1.0;
    for (; valid < len; ++valid) {
      const float x = data[i0 + valid];
      if (x == 0.0f) {
        arg[valid] = 1.0;
        continue;
      }
      if (ref == 0.0) {  // a non-zero value over a zero reference
        zeroRef = true;
        break;
      }
      const double q = static_cast<double>(x) / ref;
      if (!(q > 0.0)) {
        bad = q;
        break;
      }
      arg[valid] = q;
    }
    log10s(valid, arg, lg);
    for (int64_t t = 0; t < valid; ++t) {
      const float d = data[i0 + t] == 0.0f ? zeroLevel : ToSingle(lg[t]);
      float level = ToSingle(20.0 * static_cast<double>(d));
      if (level < floor) level = floor;
      data[i0 + t] = level;
    }
    if (zeroRef) throw EZeroDivide();
    check(bad);
  }
}

}  // namespace vandrel
