// Time windows, their amplitude correction factors, and DC removal.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "DspCommon.h"
#include "Kernels.h"
#include "vandrel/Dsp.h"

namespace vandrel {

using dsp_detail::ToSingle;
using dsp_detail::WindowCorrection;

namespace {

// Applies the weight function w(i), evaluated in double precision, to every
// sample; the product is rounded to 32 bits when stored.
template <typename Weight>
void ApplyWeights(int n, float* data, Weight w) {
  for (int64_t i = 0; i < n; ++i) data[i] = ToSingle(w(i) * static_cast<double>(data[i]));
}

}  // namespace

float dsp_detail::WindowCorrection(int window) {
  switch (window) {
    case 1:
      return 2.0f;  // Hanning
    case 2:
      return 1.8518518f;  // Hamming, nearest to 1 / 0.54
    case 3:
      return 3.5579097f;  // flat top, nearest to 1 / 0.2810639
    case 4:
      return 2.0f;  // Bartlett
    case 5:
      return 2.3809524f;  // Blackman, nearest to 1 / 0.42
    case 6:
      return 2.5583262f;  // exponential
    default:
      return 1.0f;
  }
}

void WindowSignal(int window, int n, float* data) {
  if (n <= 0 || data == nullptr) return;
  const double dn = n;
  // The cosine windows are periodic: the phase divides by n, not n - 1.
  switch (window) {
    case 1:  // Hanning
    case 2:  // Hamming
    case 3:  // flat top
    case 5:  // Blackman
      // The package's own cosine: the same weights on every build and library.
      dsp_detail::Kernels().cosineWindow(window, n, data);
      break;
    case 4:  // Bartlett
      ApplyWeights(n, data,
                   [&](int64_t i) { return 1.0 - std::fabs(static_cast<double>(2 * i - n) / dn); });
      break;
    case 6: {  // exponential, from 1 at i = 0 down to 0.01 at i = n - 1
      // A single sample has no decay to spread (the exponent would divide by
      // zero); it keeps its starting weight 1.
      if (n < 2) return;
      // ln of the double 0.01, correctly rounded.
      constexpr double kRate = -0x1.26bb1bbb55515p+2;
      const double last = dn - 1.0;
      constexpr int64_t kChunk = 512;
      double exponent[kChunk], weight[kChunk];
      const auto exponentials = dsp_detail::Kernels().exponentials;
      for (int64_t i0 = 0; i0 < n; i0 += kChunk) {
        const int64_t len = std::min<int64_t>(kChunk, n - i0);
        for (int64_t t = 0; t < len; ++t) exponent[t] = static_cast<double>(i0 + t) * kRate / last;
        exponentials(len, exponent, weight);
        for (int64_t t = 0; t < len; ++t)
          data[i0 + t] = ToSingle(weight[t] * static_cast<double>(data[i0 + t]));
      }
      break;
    }
    default:  // rectangular, or a code without a window
      break;
  }
}

void WindowScale(int n, int window, float* data) {
  if (window < 1 || window > 6) return;  // no window, no correction
  Scale(n, WindowCorrection(window), data);
}

void RemoveDC(int n, float dc, float* data) {
  if (n <= 0 || data == nullptr) return;
  dsp_detail::Kernels().subtract(n, dc, data);
}

}  // namespace vandrel
