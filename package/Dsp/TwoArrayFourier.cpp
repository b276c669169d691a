// The two-array transform family: FFTJ (and FFT8, FFTM), FFTCooly and Dft.
// Their twiddle factors are evaluated directly with sine and cosine, the
// package's own (the same bits on every build and C library).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "BitReversal.h"
#include "DspCommon.h"
#include "Kernels.h"
#include "vandrel/Dsp.h"

namespace vandrel {

using dsp_detail::kPi;
using dsp_detail::ToSingle;
using dsp_detail::ValidTransformCount;

namespace {

// Twiddle factors of a stage are evaluated a chunk at a time into stack
// buffers; the butterflies then sweep every block with them contiguously.
constexpr int64_t kTwiddleChunk = 512;

// Reorders re[base .. base+n-1] and im likewise by bit reversal of the index.
void BitReverseTwoArrays(int64_t n, float* re, float* im) {
  dsp_detail::BitReversePermute(static_cast<uint64_t>(n), [re, im](uint64_t a, uint64_t b) {
    std::swap(re[a], re[b]);
    std::swap(im[a], im[b]);
  });
}

}  // namespace

void FFTJ(int n, float* re, float* im) {
  if (re == nullptr || im == nullptr || !ValidTransformCount(n)) return;
  const int64_t nc = n;
  const int stages = std::countr_zero(static_cast<uint64_t>(nc));
  const dsp_detail::DspKernels& kernels = dsp_detail::Kernels();
  double twr[kTwiddleChunk];
  double twi[kTwiddleChunk];
  int64_t half = nc;
  for (int stage = 0; stage < stages; ++stage) {
    const int64_t span = half;
    half = span / 2;
    const double e = 2.0 * kPi / static_cast<double>(span);
    for (int64_t j0 = 0; j0 < half; j0 += kTwiddleChunk) {
      const int64_t jc = std::min(kTwiddleChunk, half - j0);
      double angle[kTwiddleChunk];
      for (int64_t t = 0; t < jc; ++t) angle[t] = static_cast<double>(j0 + t) * e;
      kernels.sinesCosines(jc, angle, twi, twr);
      if (half <= 4) {
        const int64_t blocks = nc / span;
        // Halves of 1, 2, 4 values: kernels 0, 1, 2.
        kernels.sweepFFTJSmall[std::countr_zero(static_cast<uint64_t>(half))](blocks, re, im, twr,
                                                                              twi);
        continue;
      }
      for (int64_t b = 0; b < nc; b += span) {
        float* r0 = re + b + j0;
        float* i0 = im + b + j0;
        kernels.sweepFFTJ(jc, r0, i0, r0 + half, i0 + half, twr, twi);
      }
    }
  }
  BitReverseTwoArrays(nc, re, im);
  // Division by a power of two: the float quotient is the exact double one.
  const float scale = static_cast<float>(nc);
  for (int64_t i = 0; i < nc; ++i) {
    re[i] = re[i] / scale;
    im[i] = im[i] / scale;
  }
}

// Kept as separate entry points of the interface; they carry FFTJ's contract.
void FFT8(int n, float* re, float* im) {
  FFTJ(n, re, im);
}
void FFTM(int n, float* re, float* im) {
  FFTJ(n, re, im);
}

void FFTCooly(int n, float* re, float* im, int sign) {
  if (re == nullptr || im == nullptr || !ValidTransformCount(n)) return;
  const int64_t nc = n;
  // One-based: the same permutation on re[1 .. n], im[1 .. n].
  BitReverseTwoArrays(nc, re + 1, im + 1);
  const double s = sign;
  const dsp_detail::DspKernels& kernels = dsp_detail::Kernels();
  const auto sweep = kernels.sweepCooly;
  float twr[kTwiddleChunk];
  float twi[kTwiddleChunk];
  double angle[kTwiddleChunk], sines[kTwiddleChunk], cosines[kTwiddleChunk];
  for (int64_t le = 1; le < nc; le *= 2) {
    const int64_t le2 = 2 * le;
    for (int64_t j0 = 0; j0 < le; j0 += kTwiddleChunk) {
      const int64_t jc = std::min(kTwiddleChunk, le - j0);
      // The angle and both factors are held in 32 bits.
      for (int64_t t = 0; t < jc; ++t)
        angle[t] = ToSingle(kPi * static_cast<double>(j0 + t) * s / static_cast<double>(le));
      kernels.sinesCosines(jc, angle, sines, cosines);
      for (int64_t t = 0; t < jc; ++t) {
        twr[t] = ToSingle(cosines[t]);
        twi[t] = ToSingle(sines[t]);
      }
      for (int64_t b = 1; b <= nc; b += le2) {
        float* r0 = re + b + j0;
        float* i0 = im + b + j0;
        sweep(jc, r0, i0, r0 + le, i0 + le, twr, twi);
      }
    }
  }
  const float scale = static_cast<float>(nc);
  if (sign < 0) {
    for (int64_t i = 1; i <= nc; ++i) {
      re[i] = re[i] * scale;
      im[i] = im[i] * scale;
    }
  } else {
    for (int64_t i = 1; i <= nc; ++i) {
      re[i] = re[i] / scale;
      im[i] = im[i] / scale;
    }
  }
}

void Dft(int n, const float* x, float* re, float* im) {
  if (n <= 0 || n > dsp_detail::kMaxTransformCount || x == nullptr || re == nullptr ||
      im == nullptr)
    return;
  const int64_t nc = n;
  const double dn = static_cast<double>(nc);
  const float w = ToSingle(2.0 * kPi / dn);
  const auto sinesCosines = dsp_detail::Kernels().sinesCosines;
  constexpr int64_t kChunk = 512;
  double phi[kChunk], sines[kChunk], cosines[kChunk];
  for (int64_t k = 0; k < nc; ++k) {
    const double kw = static_cast<double>(k) * w;
    // The sums are rounded to 32 bits after every term, as the array elements
    // that hold them would be; the factors of a chunk of terms come first.
    float sr = re[k];
    float si = im[k];
    for (int64_t j0 = 0; j0 < 2 * nc; j0 += kChunk) {
      const int64_t len = std::min(kChunk, 2 * nc - j0);
      for (int64_t t = 0; t < len; ++t) phi[t] = ToSingle(kw * static_cast<double>(j0 + t) / 2.0);
      sinesCosines(len, phi, sines, cosines);
      for (int64_t t = 0; t < len; ++t) {
        const double xj = x[j0 + t];
        sr = ToSingle(sr + cosines[t] * xj / dn);
        si = ToSingle(si - sines[t] * xj / dn);
      }
    }
    re[k] = sr;
    im[k] = si;
  }
}

}  // namespace vandrel
