// The one-based interleaved transform family: Four1, FFTReal, FFTtwo, FourN.
//
// Their twiddle factors come from the double-precision trigonometric
// recurrence started from two sines per stage; the exact sequence of
// recurrence values is part of the results, so every stage advances its
// recurrence in the fixed order and the butterflies only consume the values.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "BitReversal.h"
#include "DspCommon.h"
#include "Kernels.h"
#include "TwiddleRecurrence.h"
#include "vandrel/Dsp.h"

namespace vandrel {

using dsp_detail::kTwoPi15;
using dsp_detail::ToSingle;
using dsp_detail::ValidTransformCount;

namespace {

using dsp_detail::Advance;
using dsp_detail::Rotation;
using dsp_detail::RotationFor;
using dsp_detail::TwiddlePlan;

// Swaps complex values into bit-reversed order; data is one-based, n floats.
void BitReverse(float* data, int64_t n) {
  dsp_detail::BitReversePermute(static_cast<uint64_t>(n / 2), [data](uint64_t a, uint64_t b) {
    float* pa = data + 1 + 2 * a;
    float* pb = data + 1 + 2 * b;
    uint64_t va, vb;  // a complex value moved as one 8-byte word
    std::memcpy(&va, pa, 8);
    std::memcpy(&vb, pb, 8);
    std::memcpy(pa, &vb, 8);
    std::memcpy(pb, &va, 8);
  });
}

// Registers the twiddle sequences of Four1's stages on n floats (n >= 2);
// returns the id of the first, the others follow in stage order.
int AddFour1Stages(TwiddlePlan& plan, int64_t n, int sign) {
  int first = -1;
  for (int64_t mmax = 2; n > mmax; mmax *= 2) {
    const Rotation rot = RotationFor(kTwoPi15 / (static_cast<double>(sign) * mmax));
    const int id = plan.Add(rot, 1.0, 0.0, mmax / 2);
    if (first < 0) first = id;
  }
  return first;
}

// Four1 on n = 2 nn floats with the stage sequences registered from `first`.
//
// The early stages pair values within blocks of at most kBlock floats, so
// they run block by block while the block stays in the first-level cache:
// one pass over the data instead of one per stage. Each butterfly still sees
// exactly the values of the stage before it. The plan's side-by-side run
// (BeginPrepare done) is spread over these short stages, whose factors need
// none of it.
void Four1Stages(float* data, int64_t n, TwiddlePlan& plan, int first) {
  const auto stage = dsp_detail::Kernels().four1Stage;
  BitReverse(data, n);
  constexpr int64_t kBlock = 1024;                 // floats
  constexpr int64_t kBlockedFactors = kBlock / 2;  // all factors of those stages
  const int64_t block = std::min(n, kBlock);
  // Factors of the blocked stages, one after the other, duplicated pairwise.
  alignas(64) double twr[2 * kBlockedFactors];
  alignas(64) double twi[2 * kBlockedFactors];
  int64_t offset[32];
  int blocked = 0;
  int id = first;
  int64_t mmax = 2;
  // A transform of one block runs stage by stage without the gathering.
  for (int64_t used = 0; n > block && 2 * mmax <= block; mmax *= 2, ++id, ++blocked) {
    offset[blocked] = used;
    plan.ForEachRun(id, [&](int64_t k0, int64_t kc, const double* wr2, const double* wi2) {
      std::memcpy(twr + 2 * (used + k0), wr2, 2 * kc * sizeof(double));
      std::memcpy(twi + 2 * (used + k0), wi2, 2 * kc * sizeof(double));
    });
    used += mmax / 2;
  }
  const int64_t blocks = n / block;
  // The chains' serial steps are spread among the butterflies of the blocked
  // stages after the first, a stretch per stage and block, so that their
  // latency runs under independent work.
  const auto stageChains = dsp_detail::Kernels().four1StageChains;
  const int64_t stretches = blocks * (blocked - 1);
  const int64_t stretch = stretches > 0 ? (plan.PendingSteps() + stretches - 1) / stretches : 0;
  for (int64_t b = 0; blocked > 0 && b < n; b += block) {
    for (int s = 0; s < blocked; ++s) {
      const int64_t m = int64_t{2} << s;
      if (s == 0)
        stage(data + 1 + b, block, m, 0, m / 2, twr + 2 * offset[s], twi + 2 * offset[s]);
      else
        stageChains(data + 1 + b, block, m, 0, m / 2, twr + 2 * offset[s], twi + 2 * offset[s],
                    &plan.Run(), stretch);
    }
  }
  for (; n > mmax; mmax *= 2, ++id) {
    if (plan.IsShort(id)) {
      plan.ForEachRun(id, [&](int64_t k0, int64_t kc, const double* twr2, const double* twi2) {
        stage(data + 1, n, mmax, k0, kc, twr2, twi2);
      });
      continue;
    }
    plan.FinishPrepare();
    plan.ForEachRun(id, [&](int64_t k0, int64_t kc, const double* twr2, const double* twi2) {
      stage(data + 1, n, mmax, k0, kc, twr2, twi2);
    });
  }
}

void SeparateHalves(float* data, int64_t nc, double c1, double c2, const TwiddlePlan& plan,
                    int id) {
  const auto separate = dsp_detail::Kernels().separateHalves;
  plan.ForEachRun(id, [&](int64_t k0, int64_t len, const double* twr2, const double* twi2) {
    separate(data, nc, c1, c2, k0, len, twr2, twi2);
  });
}

void Four1Core(float* data, int64_t n, int sign) {
  TwiddlePlan plan;
  const int first = AddFour1Stages(plan, n, sign);
  plan.BeginPrepare();
  Four1Stages(data, n, plan, first);
}

}  // namespace

void Four1(float* data, int nn, int sign) {
  if (data == nullptr || sign == 0 || !ValidTransformCount(nn)) return;
  Four1Core(data, 2 * int64_t{nn}, sign);
}

void FFTReal(float* data, int n, int sign) {
  if (data == nullptr || !ValidTransformCount(n)) return;
  const int64_t nc = n;
  double theta = kTwoPi15 / (2.0 * nc);
  const double c1 = 0.5;
  const double c2 = sign == 1 ? -0.5 : 0.5;
  if (sign != 1) theta = -theta;
  const Rotation rot = RotationFor(theta);
  // All twiddle sequences of the call are planned together, so that the
  // long chains of the transform and of the separation run side by side.
  TwiddlePlan plan;
  const int stages = AddFour1Stages(plan, 2 * nc, sign == 1 ? +1 : -1);
  const int halves = plan.Add(rot, 1.0 + rot.wpr, rot.wpi, nc / 2);
  plan.BeginPrepare();
  if (sign == 1) Four1Stages(data, 2 * nc, plan, stages);
  plan.FinishPrepare();
  SeparateHalves(data, nc, c1, c2, plan, halves);
  const double h = data[1];
  if (sign == 1) {
    data[1] = ToSingle(h + data[2]);
    data[2] = ToSingle(h - data[2]);
  } else {
    data[1] = ToSingle(c1 * (h + data[2]));
    data[2] = ToSingle(c1 * (h - data[2]));
    Four1Stages(data, 2 * nc, plan, stages);
  }
}

void FFTtwo(const float* data1, const float* data2, float* fft1, float* fft2, int n) {
  if (data1 == nullptr || data2 == nullptr || fft1 == nullptr || fft2 == nullptr ||
      !ValidTransformCount(n))
    return;
  const int64_t nc = n;
  for (int64_t j = 1; j <= nc; ++j) {
    fft1[2 * j - 1] = data1[j];
    fft1[2 * j] = data2[j];
  }
  Four1Core(fft1, 2 * nc, +1);
  fft2[1] = fft1[2];
  fft1[2] = 0.0f;
  fft2[2] = 0.0f;
  dsp_detail::Kernels().separateTwo(nc, fft1, fft2);
}

void FourN(float* data, const int* nn, int ndim, int sign) {
  if (data == nullptr || nn == nullptr || ndim < 1 || sign == 0) return;
  int64_t ntot = 1;
  for (int idim = 1; idim <= ndim; ++idim) {
    if (!ValidTransformCount(nn[idim])) return;
    ntot *= nn[idim];
    if (ntot > dsp_detail::kMaxTransformCount) return;
  }
  const auto stage = dsp_detail::Kernels().four1Stage;
  // Values per call: a power of two, as the stage kernels expect.
  constexpr int64_t kFourNRun = 256;
  alignas(64) double twr[2 * kFourNRun];
  alignas(64) double twi[2 * kFourNRun];
  int64_t nprev = 1;
  for (int idim = 1; idim <= ndim; ++idim) {
    const int64_t n = nn[idim];
    const int64_t nrem = ntot / (n * nprev);
    const int64_t ip1 = 2 * nprev;
    const int64_t ip2 = ip1 * n;
    const int64_t ip3 = ip2 * nrem;
    int64_t i2rev = 1;
    for (int64_t i2 = 1; i2 <= ip2; i2 += ip1) {
      if (i2 < i2rev) {
        for (int64_t i1 = i2; i1 <= i2 + ip1 - 2; i1 += 2) {
          for (int64_t i3 = i1; i3 <= ip3; i3 += ip2) {
            const int64_t i3rev = i2rev + i3 - i2;
            std::swap(data[i3], data[i3rev]);
            std::swap(data[i3 + 1], data[i3rev + 1]);
          }
        }
      }
      int64_t ibit = ip2 / 2;
      while (ibit >= ip1 && i2rev > ibit) {
        i2rev -= ibit;
        ibit /= 2;
      }
      i2rev += ibit;
    }
    // A stage pairs, in every block of ifp2 floats, the value at v with the
    // one ifp1 floats above; value v takes twiddle v / nprev. Its butterflies
    // are independent, so they run as Four1's stages do, a run of values at
    // a time, the recurrence stepped in its order while the run is filled.
    for (int64_t ifp1 = ip1; ifp1 < ip2;) {
      const int64_t ifp2 = 2 * ifp1;
      const double theta = static_cast<double>(sign) * kTwoPi15 / static_cast<double>(ifp2 / ip1);
      const Rotation rot = RotationFor(theta);
      double wr = 1.0;
      double wi = 0.0;
      const int64_t values = ifp1 / 2;
      const int64_t run = std::min(values, kFourNRun);
      for (int64_t k0 = 0; k0 < values; k0 += run) {
        for (int64_t k = 0; k < run; ++k) {
          twr[2 * k] = twr[2 * k + 1] = wr;
          twi[2 * k] = twi[2 * k + 1] = wi;
          if ((k0 + k + 1) % nprev == 0) Advance(wr, wi, rot);
        }
        stage(data + 1, ip3, ifp1, k0, run, twr, twi);
      }
      ifp1 = ifp2;
    }
    nprev *= n;
  }
}

}  // namespace vandrel
