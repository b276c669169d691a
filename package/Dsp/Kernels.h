// The hot loops of the Dsp routines, one table per processor build.
//
// Each kernel is written once (Kernels_impl.h) and compiled once per build in
// its own namespace with its own instruction-set flags (KernelsGeneric.cpp,
// KernelsAvx2.cpp, KernelsAvx512.cpp). The routines reach them only through
// the table of the build in use, chosen once as the engine chooses its own
// (same rules, same VANDREL_BUILD). Every build performs the same IEEE
// operations on the same operands in the same order per output: the build
// changes the speed, never a bit of a result.
#pragma once

#include <cstdint>

namespace vandrel::dsp_detail {

// Lags summed together in one sweep over the samples by the correlation
// kernels; each keeps its own running sum, so the lags are independent lanes.
inline constexpr int64_t kLagBlock = 128;

// The side-by-side run of the one-based family's long twiddle chains
// (TwiddleRecurrence.h), as plain data for the kernels: chain c has the
// rotation (wpr, wpi) and its current value (wr, wi) after t steps; at every
// t that is a multiple of `unit` (a power of two), each chain whose
// checkpoint spacing `every` (a power of two, a multiple of unit) divides t
// and whose length exceeds t records its value in cpR/cpI[t / every] before
// stepping on. The run ends at t = end, a multiple of unit.
struct ChainRun {
  static constexpr int kMax = 32;
  int count = 0;
  int64_t t = 0, end = 0, unit = 1;
  double wpr[kMax], wpi[kMax], wr[kMax], wi[kMax];
  int64_t every[kMax], length[kMax];
  double* cpR[kMax];
  double* cpI[kMax];
};

struct DspKernels {
  const char* name;

  // Four1's butterflies of complex values k0 .. k0+kc-1 of every block of one
  // stage: `base` is data + 1 (the first sample) of n floats, blocks are
  // 2 mmax floats apart and a value's partner sits mmax floats above it;
  // twr2, twi2 hold the stage's twiddle factors duplicated pairwise. Per
  // value: tempr = wr*dr - wi*di, tempi = wr*di + wi*dr in double, then sum
  // and difference rounded to 32 bits.
  void (*four1Stage)(float* base, int64_t n, int64_t mmax, int64_t k0, int64_t kc,
                     const double* twr2, const double* twi2);

  // FFTReal's separation of the packed halves for i = k0+2 .. k0+len+1 of the
  // one-based data of 2 nc floats (factor u of the run belongs to
  // i = k0 + u + 2, duplicated pairwise as for four1Stage).
  void (*separateHalves)(float* data, int64_t nc, double c1, double c2, int64_t k0, int64_t len,
                         const double* twr2, const double* twi2);

  // FFTtwo's separation of the two packed transforms in fft1 (one-based,
  // 2 nc floats) into fft1 and fft2, values 1 .. nc/2 and their mirrors.
  void (*separateTwo)(int64_t nc, float* fft1, float* fft2);

  // FFTJ's decimation-in-frequency butterflies over count values of the
  // half-blocks r0/i0 and their partners r1/i1 (disjoint ranges).
  void (*sweepFFTJ)(int64_t count, float* r0, float* i0, float* r1, float* i1, const double* twr,
                    const double* twi);
  // FFTJ's last stages, halves of H = 1, 2, 4 values (index 0, 1, 2): the
  // sweep runs across `blocks` blocks of 2H values.
  void (*sweepFFTJSmall[3])(int64_t blocks, float* re, float* im, const double* twr,
                            const double* twi);

  // FFTCooly's decimation-in-time butterflies, twiddles held in 32 bits.
  void (*sweepCooly)(int64_t count, float* r0, float* i0, float* r1, float* i1, const float* twr,
                     const float* twi);

  // AutoCorrelation: r[i + j] += x[i] * x[j], each r[k] receiving its
  // products in ascending i; x holds n values, r 2n - 1.
  void (*autoCorrelationRows)(int64_t n, const float* x, float* r);

  // AutoCorrelation2's lags lag0 .. lag0 + count - 1 (count <= kLagBlock), out
  // pointing at lag lag0's element: all lags >= 0, or all < 0. allFinite:
  // no sample is infinite or NaN.
  void (*nonNegativeLags)(int64_t n, const float* x, float* out, int64_t lag0, int64_t count);
  void (*negativeLags)(int64_t n, const float* x, float* out, int64_t lag0, int64_t count,
                       bool allFinite);

  // The package's own cosine, sine and arctangent in double precision
  // (Elementary_impl.h): within 1 ulp, and the same bits on every build,
  // machine and C library. out[i] = f(x[i]) for i < count.
  void (*cosines)(int64_t count, const double* x, double* out);
  void (*sinesCosines)(int64_t count, const double* x, double* s, double* c);
  void (*arctangents)(int64_t count, const double* x, double* out);
  // e^x and log10(x), likewise (the exponential window, SpectrumToDB).
  void (*exponentials)(int64_t count, const double* x, double* out);
  void (*logarithms10)(int64_t count, const double* x, double* out);

  // WindowSignal's cosine windows (codes 1, 2, 3, 5; others change nothing)
  // over n samples, with the cosine above.
  void (*cosineWindow)(int window, int64_t n, float* data);
  // AmpltSpectrum over count lines, with the arctangent above.
  void (*amplitudePhase)(int64_t count, float* re, float* im);

  // FindMaxA and FindMinA (n >= 1), FindMax and FindLogMin: the results of
  // the sequential loops, NaN and signed zeros included.
  float (*findMaxA)(int64_t n, const float* data);
  float (*findMinA)(int64_t n, const float* data);
  float (*findMax)(int64_t n, const float* data);
  float (*findLogMin)(int64_t n, const float* data);
  // ArrangeFour1Data's division of the one-based pairs by n.
  void (*arrangePairs)(int64_t n, const float* src, float* re, float* im);
  // Scale and RemoveDC.
  void (*scale)(int64_t n, float factor, float* data);
  void (*subtract)(int64_t n, float dc, float* data);

  // The one-based family's twiddle recurrence, `count` independent chains
  // side by side (TwiddleRecurrence.h): each chain's values are those of the
  // scalar recurrence. outR/outI may be null (advance only).
  void (*twiddleChains)(int count, int64_t len, const double* wpr, const double* wpi, double* wr,
                        double* wi, double* outR, double* outI, int64_t stride);
  // Advances the run by whole units up to `steps` steps (not past its end).
  void (*advanceChains)(ChainRun* run, int64_t steps);
  // four1Stage, with the run advanced as advanceChains does, its steps spread
  // among the butterflies so that their serial latency runs under them.
  void (*four1StageChains)(float* base, int64_t n, int64_t mmax, int64_t k0, int64_t kc,
                           const double* twr2, const double* twi2, ChainRun* run, int64_t steps);
};

// The builds' tables, indexed by KVXOS_BUILD_* (dsp/kvxos.h).
extern const DspKernels kGenericKernels;
extern const DspKernels kAvx2Kernels;
extern const DspKernels kAvx512Kernels;
extern const DspKernels* const kKernelBuilds[3];

// The build in use (KVXOS_BUILD_*) and its table.
int KernelBuild();
const DspKernels& Kernels();

// For tests: run build from now on; false (and no change) when this machine
// cannot run it.
bool ForceKernelBuild(int build);

}  // namespace vandrel::dsp_detail
