// Tables of the real FFT, cached per thread and per order index k (M = 2^k
// complex points of the inner transform). Every value is computed here, once,
// by scalar code that all processor builds share, so the builds multiply by
// the same floats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvxframe.h"

// Order index above which the complex transform works on 1024-point
// sub-blocks merged by radix-2 passes.
constexpr int kvxRadixMaxK = 10;
// Blocks of at most 2^14 points are merged first; longer transforms take the
// twiddles of those merges from the quarter table appended to the wide table.
constexpr int kvxBlockK = 14;
constexpr int64_t kvxQuarterPairs = 4096;

// Getters: the cached table of order index k, made on first use; null when k
// is outside 0..31 or the block cannot be had. The radix getter returns, for
// k > 10, the wide table of k after making sure that the radix table of 10
// exists.
float* kvxRadixTable(EngineContext* ctx, int k);
float* kvxRealTable(EngineContext* ctx, int k);
int32_t* kvxBitRevTable(EngineContext* ctx, int k);

// Releasers: k outside 0..31 and empty slots are ignored. Releasing the radix
// table of k > 10 releases the wide table of k.
void kvxRadixRelease(EngineContext* ctx, int k);
void kvxRealRelease(EngineContext* ctx, int k);
void kvxBitRevRelease(EngineContext* ctx, int k);
// Empties every slot of every cache of the thread.
void kvxTablesReleaseAll(EngineContext* ctx);

// Radix table layout (k <= 10): floats 2 + 6j hold W^j, W^2j, W^3j of the
// M-point transform (j = 1..M/4 - 1). Behind the 2M floats of that table
// follow, for each radix-4 pass of size S >= 32, the factors of its
// butterflies j = 0..S/4 - 1 laid out for vector code: six arrays of S/2
// floats, W^j real parts, W^j imaginary parts, then W^2j, then W^3j, each
// value written twice (once for the real and once for the imaginary place of
// an interleaved complex number). Values are copies of the table's floats.
size_t kvxRadixPassOffset(int k, int64_t size);

// The factors of the 16-point pass, derived from the table entry for pi/8 by
// symmetry: f[j - 1][0] = W^j, f[j - 1][1] = W^2j, f[j - 1][2] = W^3j of
// W = e^(-2 pi i / 16), j = 1..3, each a (re, im) pair.
void kvxSixteenFactors(const float* radix, int k, float f[3][3][2]);
