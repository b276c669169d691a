// Circular shift and the direct autocorrelation sums.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "DspCommon.h"
#include "Kernels.h"
#include "vandrel/Dsp.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {

using dsp_detail::ToSingle;

void Rotate(int n, int shift, float* data) {
  if (n <= 0 || data == nullptr || shift < 0 || shift > n) return;
  if (shift == 0 || shift == n) return;  // a full turn: nothing moves
  const std::unique_ptr<float[]> temp = AllocFloats(static_cast<size_t>(n));
  const size_t tail = static_cast<size_t>(shift);
  const size_t head = static_cast<size_t>(n - shift);
  std::memcpy(temp.get(), data + head, tail * sizeof(float));  // last `shift` to the front
  std::memcpy(temp.get() + tail, data, head * sizeof(float));
  std::memcpy(data, temp.get(), static_cast<size_t>(n) * sizeof(float));
}

void AutoCorrelation(int n, const float* x, float* r) {
  if (n <= 0 || n > dsp_detail::kMaxTransformCount || x == nullptr || r == nullptr) return;
  dsp_detail::Kernels().autoCorrelationRows(n, x, r);
}

namespace {

using dsp_detail::kLagBlock;

// Adds the terms x[j] * 0 of the samples that fall outside the signal for a
// lag. They change a running sum only when it is -0 (it becomes +0) or when a
// sample is infinite or NaN (the sum becomes NaN); otherwise the sum stays.
inline void AddZeroTerms(float& s, const float* x, int64_t j0, int64_t j1, bool allFinite) {
  if (j0 >= j1) return;
  if (allFinite && !(s == 0.0f && std::signbit(s))) return;
  for (int64_t j = j0; j < j1; ++j) s = ToSingle(static_cast<double>(s) + x[j] * 0.0);
}

}  // namespace

void AutoCorrelation2(int n, const float* x, float* r) {
  if (n <= 0 || n > dsp_detail::kMaxTransformCount || x == nullptr || r == nullptr) return;
  const int64_t nc = n;
  const dsp_detail::DspKernels& kernels = dsp_detail::Kernels();
  bool allFinite = true;
  for (int64_t j = 0; j < nc; ++j) allFinite = allFinite && std::isfinite(x[j]);
  // Lags -L and +L sum the same products x[j] x[j + L] in the same ascending
  // order. When every sum starts from +0 (the caller cleared r) and no sample
  // is infinite or NaN, the missing-partner terms leave a negative lag's +0
  // start as it is, so its sum is exactly the positive lag's sum before that
  // lag's trailing terms: computed once, copied to its mirror.
  bool mirror = allFinite;
  for (int64_t k = 0; k < 2 * nc - 1 && mirror; ++k) mirror = r[k] == 0.0f && !std::signbit(r[k]);
  // Element k holds lag k - (n - 1). Each lag's terms are added in ascending
  // j as the definition orders them; lags are processed in blocks.
  for (int64_t lag0 = 0; lag0 < nc; lag0 += kLagBlock) {
    const int64_t count = std::min(kLagBlock, nc - lag0);
    kernels.nonNegativeLags(nc, x, r + (lag0 + nc - 1), lag0, count);
  }
  if (mirror) {
    for (int64_t lag = 1; lag < nc; ++lag) r[nc - 1 - lag] = r[nc - 1 + lag];
  } else {
    for (int64_t lag0 = -(nc - 1); lag0 < 0; lag0 += kLagBlock) {
      const int64_t count = std::min(kLagBlock, -lag0);
      kernels.negativeLags(nc, x, r + (lag0 + nc - 1), lag0, count, allFinite);
    }
  }
  // Trailing zero terms of the non-negative lags (j > n-1-L), and lag n,
  // which has only zero terms.
  for (int64_t lag = 0; lag <= nc; ++lag) {
    float& s = r[lag + nc - 1];
    AddZeroTerms(s, x, std::max<int64_t>(nc - lag, 0), nc, allFinite);
  }
}

}  // namespace vandrel
