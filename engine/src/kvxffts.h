// The real FFT's steps behind kvxsRealFftlNip, and their processor builds.
//
// Complex values are interleaved (re, im) floats. Every butterfly is fixed:
// a product b * w is (b.re * w.re - b.im * w.im, b.re * w.im + b.im * w.re)
// in float, the inverse uses the conjugate factor (w.im negated), and a
// butterfly whose factor is 1 by definition (position 0 of a radix pass)
// multiplies nothing. Builds differ only in how they visit the butterflies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/kvxos.h"

// What one transform needs: M = 2^k complex points, k >= 1.
struct KvxFftPlan {
  int k;
  int sign;               // +1 forward, -1 inverse
  const float* radix;     // radix table of order index min(k, 10)
  const float* wide;      // wide table of k when k > 10, else null
  const float* real;      // real twiddles of k
  const int32_t* bitRev;  // bit-reversal lists of k
};

struct KvxFftKernels {
  const char* name;
  // Writes the bit-reversed copy of the M complex values of in to out and
  // transforms them there into natural order (no scaling).
  void (*complexFft)(const float* in, float* out, const KvxFftPlan& plan);
  // The real recombination of the pairs m, M - m (1 <= m < M/2), then, forward
  // only, the negation of Im Z[M/2].
  void (*recombine)(float* data, int64_t m, int sign, const float* tw);
};

// The steps in their reference form, one butterfly at a time: the measure of
// every build (not dispatched to).
extern const KvxFftKernels kvxFftReference;
extern const KvxFftKernels kvxFftGeneric;
extern const KvxFftKernels kvxFftAvx2;
extern const KvxFftKernels kvxFftAvx512;
extern const KvxFftKernels* const kvxFftBuilds[KVXOS_BUILD_COUNT];

// The reference steps; the vector builds also fall back on them for sizes
// too small for their vectors.
void kvxBitRevCopy(const float* in, float* out, int k, const int32_t* table);
void kvxCplxFft(float* data, const KvxFftPlan& plan);
// Radix-4 transform of m <= 1024 points in place on bit-reversed data, with
// the radix table of order index log2 m.
void kvxRadix4(float* data, int64_t m, int sign, const float* radix);
// Radix-2 merges of adjacent blocks from length size up to n, with the factors
// of the tableN-point table (pairs (cos, -sin)). chunk: butterflies visited in
// groups of chunk/2 positions of each half.
void kvxCombinePass(float* data, int64_t n, int64_t size, const float* table, int64_t tableN,
                    int sign, int64_t chunk);
// Recombination of the pairs m = from..to - 1 (1 <= from, to <= M/2), nothing
// else.
void kvxRecombinePairs(float* data, int64_t m, int sign, const float* tw, int64_t from, int64_t to);
void kvxRealRecombine(float* data, int64_t m, int sign, const float* tw);

// The transform proper of order >= 2 with the kernels of one build: the
// complex FFT, the DC and Nyquist bins, the recombination and the layout. The
// order's tables must be in ctx.
struct EngineContext;
void kvxRealFftSteps(const KvxFftKernels& kern, EngineContext* ctx, const float* in, float* out,
                     int order, bool forward, bool perm);

// dst[i] *= val for i < n. Reports "n<=0" and "dst==0" (kvxarith, line 2150).
// n is 64-bit: the inverse of order 31 scales 2^31 values.
void kvxsbMpy1(float val, float* dst, int64_t n);
