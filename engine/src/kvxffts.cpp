// The real FFT: a complex FFT of half length on the even/odd sample pairs,
// then the recombination into the spectrum of the real sequence. This file
// holds the operation, its checks and the steps in their reference form (the
// generic build); the vector builds schedule the same butterflies their own way.
#include "kvxffts.h"

#include <cstring>

#include "kvxframe.h"
#include "kvxtwd.h"

namespace {

// Name and source given with every failure of kvxsRealFftlNip; each kLine value marks one group of
// checks (order and memory, arrays, direction, layout).
constexpr const char* kName = "kvxsRealFftlNip";
constexpr const char* kSource = "kvxffts";
constexpr int32_t kLineOrder = 1100;
constexpr int32_t kLineArrays = 1103;
constexpr int32_t kLineDirection = 1106;
constexpr int32_t kLineLayout = 1107;

// The butterflies are written out once here; keeping them inline keeps the
// reference path free of calls per butterfly.
inline void Mul(float br, float bi, float wr, float wi, float& r, float& i) {
  r = br * wr - bi * wi;
  i = br * wi + bi * wr;
}

// Radix-4 butterfly on x[0], x[q], x[2q], x[3q] (complex positions). wb, wc,
// wd: the factors of b, c, d as (re, im) pairs, null for position 0 (no
// products). The inverse takes conjugate factors and exchanges -i and +i.
inline void Bfly4(float* x, int64_t q, const float* wb, const float* wc, const float* wd,
                  int sign) {
  // The four inputs sit q complex positions, so 2q floats, apart; b, c and d are read before any
  // store, so the butterfly works in place.
  float* pa = x;
  float* pb = x + 2 * q;
  float* pc = x + 4 * q;
  float* pd = x + 6 * q;
  float br = pb[0], bi = pb[1], cr = pc[0], ci = pc[1], dr = pd[0], di = pd[1];
  if (wb) {
    // Multiplying only the imaginary part by the sign conjugates the factors for the inverse.
    const float s = static_cast<float>(sign);
    Mul(pb[0], pb[1], wb[0], s * wb[1], br, bi);
    Mul(pc[0], pc[1], wc[0], s * wc[1], cr, ci);
    Mul(pd[0], pd[1], wd[0], s * wd[1], dr, di);
  }
  const float ar = pa[0], ai = pa[1];
  const float t0r = ar + br, t0i = ai + bi, t1r = ar - br, t1i = ai - bi;
  const float t2r = cr + dr, t2i = ci + di, t3r = cr - dr, t3i = ci - di;
  pa[0] = t0r + t2r;
  pa[1] = t0i + t2i;
  pc[0] = t0r - t2r;
  pc[1] = t0i - t2i;
  // Forward combines t1 with -i t3, the inverse with +i t3; e.g. forward b = (t1r + t3i, t1i -
  // t3r) is t1 + (-i)(t3r + i t3i).
  if (sign > 0) {
    pb[0] = t1r + t3i;
    pb[1] = t1i - t3r;
    pd[0] = t1r - t3i;
    pd[1] = t1i + t3r;
  } else {
    pb[0] = t1r - t3i;
    pb[1] = t1i + t3r;
    pd[0] = t1r + t3i;
    pd[1] = t1i - t3r;
  }
}

// Radix-2 butterfly on x[0], x[h] with factor w (already conjugated for the
// inverse), null for none.
inline void Bfly2(float* x, int64_t h, const float* w) {
  float* pa = x;
  float* pb = x + 2 * h;
  float br = pb[0], bi = pb[1];
  if (w) Mul(pb[0], pb[1], w[0], w[1], br, bi);
  const float ar = pa[0], ai = pa[1];
  pa[0] = ar + br;
  pa[1] = ai + bi;
  pb[0] = ar - br;
  pb[1] = ai - bi;
}

void Fail(KvxStatus status, const char* message, int32_t line) {
  kvxRaise(status, kName, message, kSource, line);
}

bool GetTables(EngineContext* ctx, int k) {
  // All three are asked for even when one is missing: a retry after a full
  // release then starts from a known state.
  const bool radix = kvxRadixTable(ctx, k) != nullptr;
  const bool real = kvxRealTable(ctx, k) != nullptr;
  const bool bitRev = kvxBitRevTable(ctx, k) != nullptr;
  return radix && real && bitRev;
}

}  // namespace

void kvxBitRevCopy(const float* in, float* out, int k, const int32_t* table) {
  const int64_t m = int64_t{1} << k;
  auto copy = [&](int64_t to, int64_t from) {
    out[2 * to] = in[2 * from];
    out[2 * to + 1] = in[2 * from + 1];
  };
  // With one or two points bit reversal is the identity; with four it only exchanges positions 1
  // and 2.
  if (m <= 2) {
    for (int64_t j = 0; j < m; ++j) copy(j, j);
    return;
  }
  if (m == 4) {
    copy(0, 0);
    copy(3, 3);
    copy(2, 1);
    copy(1, 2);
    return;
  }
  // Beyond four points each index splits into a top bit (h), middle bits and a low bit; each copy
  // exchanges top and low bit, and the table pairs reversed middle indices. The first list holds
  // pairs (i, r) stored times four, ends with 0, and each pair fills eight outputs.
  const int64_t h = m / 2;
  const int32_t* p = table;
  for (; *p != 0; p += 2) {
    const int64_t i = p[0] / 4, r = p[1] / 4;
    copy(2 * r, 2 * i);
    copy(2 * i, 2 * r);
    copy(2 * r + 1, h + 2 * i);
    copy(2 * i + 1, h + 2 * r);
    copy(h + 2 * r, 2 * i + 1);
    copy(h + 2 * i, 2 * r + 1);
    copy(h + 2 * r + 1, h + 2 * i + 1);
    copy(h + 2 * i + 1, h + 2 * r + 1);
  }
  // The second list, after the first list's 0, names middle indices that reverse onto themselves;
  // 0 cannot be listed because 0 ends a list, so fixed(0) runs first. Example m=8, h=4: fixed(1)
  // gives out[6]=in[3] and out[3]=in[6], the 3-bit reversals.
  auto fixed = [&](int64_t i) {
    copy(2 * i, 2 * i);
    copy(h + 2 * i, 2 * i + 1);
    copy(2 * i + 1, h + 2 * i);
    copy(h + 2 * i + 1, h + 2 * i + 1);
  };
  fixed(0);
  for (++p; *p != 0; ++p) fixed(*p / 4);
}

void kvxRadix4(float* data, int64_t m, int sign, const float* radix) {
  // Fewer than four points are left untouched; kvxCplxFft handles one and two points itself.
  if (m < 4) return;
  for (int64_t g = 0; g < m; g += 4) Bfly4(data + 2 * g, 1, nullptr, nullptr, nullptr, sign);
  int64_t first = 16;
  // Nonzero when m is an odd power of two (8, 32, 128, 512): these need one 8-point radix-2 pass,
  // and the radix-4 passes then start at 32; even powers (16, 64, 256, 1024) go from 4 straight to
  // 16.
  if (m & 0xAAAAAAAA) {
    // The 8-point radix-2 pass with W8, W8^2, W8^3 of the entry for pi/4.
    const float* e = radix + 2 + 6 * (m / 8);
    float w[3][2];
    for (int j = 0; j < 3; ++j) {
      w[j][0] = e[2 * j];
      w[j][1] = static_cast<float>(sign) * e[2 * j + 1];
    }
    // In each 8-point group position 0 takes no factor; positions 1 to 3 pair with 5 to 7 under
    // W8, W8^2, W8^3.
    for (int64_t g = 0; g < m; g += 8) {
      Bfly2(data + 2 * g, 4, nullptr);
      for (int j = 1; j < 4; ++j) Bfly2(data + 2 * (g + j), 4, w[j - 1]);
    }
    first = 32;
  }
  // Each pass merges four blocks of q = s/4 points into one of s; e.g. m=32 runs the 4-point pass,
  // the 8-point pass, then s=32 with q=8.
  for (int64_t s = first; s <= m; s *= 4) {
    const int64_t q = s / 4;
    float f16[3][3][2];
    // The 16-point pass takes its factors from kvxSixteenFactors once per pass; other passes read
    // entry j*(m/s) of the radix table, six floats per entry after two leading floats.
    if (s == 16) kvxSixteenFactors(radix, __builtin_ctzll(static_cast<uint64_t>(m)), f16);
    for (int64_t base = 0; base < m; base += s) {
      float* x = data + 2 * base;
      Bfly4(x, q, nullptr, nullptr, nullptr, sign);
      for (int64_t j = 1; j < q; ++j) {
        if (s == 16) {
          Bfly4(x + 2 * j, q, f16[j - 1][1], f16[j - 1][0], f16[j - 1][2], sign);
        } else {
          const float* e = radix + 2 + 6 * (j * (m / s));
          // b takes the entry's second pair, c its first and d its third, the same order as the
          // 16-point factors.
          Bfly4(x + 2 * j, q, e + 2, e, e + 4, sign);
        }
      }
    }
  }
}

void kvxCombinePass(float* data, int64_t n, int64_t size, const float* table, int64_t tableN,
                    int sign, int64_t chunk) {
  const int64_t step = chunk / 2;
  // Each round doubles the block: positions j and j + s of a 2s block form one butterfly, with
  // table entries spaced tableN/(2s) apart; e.g. tableN=2048, s=1024 gives stride 1 and half 512.
  for (int64_t s = size; s < n; s *= 2) {
    const int64_t stride = tableN / (2 * s);
    const int64_t half = s / 2;
    for (int64_t base = 0; base < n; base += 2 * s) {
      float* x = data + 2 * base;
      // Position j + half uses -i W^j forward, which is W^(j+half) of the 2s-point merge, so the
      // table is read only below index tableN/4. Each group visits its first-half butterflies,
      // then the matching second-half ones; the butterflies are independent, so chunk changes the
      // visiting order only.
      for (int64_t c = 0; c < half; c += step) {
        const int64_t end = c + step < half ? c + step : half;
        for (int64_t j = c; j < end; ++j) {
          const float* t = table + 2 * (j * stride);
          const float w[2] = {t[0], sign > 0 ? t[1] : -t[1]};
          Bfly2(x + 2 * j, s, w);
        }
        for (int64_t j = c; j < end; ++j) {
          const float* t = table + 2 * (j * stride);
          // -i W forward, +i conj(W) inverse.
          const float w[2] = {t[1], sign > 0 ? -t[0] : t[0]};
          Bfly2(x + 2 * (j + half), s, w);
        }
      }
    }
  }
}

void kvxCplxFft(float* data, const KvxFftPlan& plan) {
  const int64_t m = int64_t{1} << plan.k;
  // One point needs nothing and two need one butterfly without a factor.
  if (m == 1) return;
  if (m == 2) {
    Bfly2(data, 1, nullptr);
    return;
  }
  if (plan.k <= kvxRadixMaxK) {
    kvxRadix4(data, m, plan.sign, plan.radix);
    return;
  }
  // Larger transforms run radix-4 blocks of 2^kvxRadixMaxK points, merge them within blocks of at
  // most 2^kvxBlockK points, then merge once more across the whole when m exceeds one block.
  constexpr int64_t sub = int64_t{1} << kvxRadixMaxK;
  const int64_t block = m < (int64_t{1} << kvxBlockK) ? m : (int64_t{1} << kvxBlockK);
  const bool quarter = plan.k > kvxBlockK;
  // With several blocks, the block merges read a block-size table starting m floats into the wide
  // table; with a single block the wide table itself has the m points.
  const float* blockTable = quarter ? plan.wide + m : plan.wide;
  const int64_t blockTableN = quarter ? (int64_t{1} << kvxBlockK) : m;
  for (int64_t b = 0; b < m; b += block) {
    for (int64_t s = 0; s < block; s += sub)
      kvxRadix4(data + 2 * (b + s), sub, plan.sign, plan.radix);
    kvxCombinePass(data + 2 * b, block, sub, blockTable, blockTableN, plan.sign, 256);
  }
  if (m > block) kvxCombinePass(data, m, block, plan.wide, m, plan.sign, 256);
}

void kvxRecombinePairs(float* data, int64_t m, int sign, const float* tw, int64_t from,
                       int64_t to) {
  // Z[p] and Z[m-p] are both read before either is written, so each pair updates in place; pair p
  // takes entry p - 1 because pair 0 has none.
  for (int64_t p = from; p < to; ++p) {
    float* zm = data + 2 * p;
    float* zj = data + 2 * (m - p);
    const float wr = tw[2 * (p - 1)], wi = tw[2 * (p - 1) + 1];
    const float mr = zm[0], mi = zm[1], jr = zj[0], ji = zj[1];
    const float d = mr - jr, s = mi + ji;
    if (sign > 0) {
      const float a = s * wr + d * wi, b = s * wi - d * wr;
      zm[0] = jr + a;
      zj[0] = mr - a;
      zm[1] = b - ji;
      zj[1] = b - mi;
    } else {
      const float a = s * wr - d * wi, b = d * wr + s * wi;
      zm[0] = mr + a;
      zj[0] = jr - a;
      zm[1] = mi - b;
      zj[1] = ji - b;
    }
  }
}

void kvxRealRecombine(float* data, int64_t m, int sign, const float* tw) {
  // The middle bin m/2 pairs with itself: only its imaginary part (float m + 1) changes, negated
  // forward. m=2 has no pairs, only that negation; index 0 is left to the caller.
  if (m < 2) return;
  kvxRecombinePairs(data, m, sign, tw, 1, m / 2);
  if (sign > 0) data[m + 1] = -data[m + 1];
}

void kvxsbMpy1(float val, float* dst, int64_t n) {
  if (n <= 0) {
    kvxRaise(StatusBadArgument, "kvxsbMpy1", "n<=0", "kvxarith", 2150);
    return;
  }
  if (!dst) {
    kvxRaise(StatusBadArgument, "kvxsbMpy1", "dst==0", "kvxarith", 2150);
    return;
  }
  for (int64_t i = 0; i < n; ++i) dst[i] *= val;
}

namespace {

void ReferenceComplexFft(const float* in, float* out, const KvxFftPlan& plan) {
  // kvxBitRevCopy writes out while it still reads in, so in and out must be separate arrays.
  kvxBitRevCopy(in, out, plan.k, plan.bitRev);
  kvxCplxFft(out, plan);
}

}  // namespace

const KvxFftKernels kvxFftReference = {"reference", &ReferenceComplexFft, &kvxRealRecombine};

// Indexed by the KVXOS_BUILD_* value of kvxOsBuild; the reference steps are not in this table.
const KvxFftKernels* const kvxFftBuilds[KVXOS_BUILD_COUNT] = {&kvxFftGeneric, &kvxFftAvx2,
                                                              &kvxFftAvx512};

void kvxRealFftSteps(const KvxFftKernels& kern, EngineContext* ctx, const float* in, float* out,
                     int order, bool forward, bool perm) {
  // An order-n real transform runs a complex one of m = n/2 points with k = order - 1; the radix
  // table index is clamped to kvxRadixMaxK, and a wide table is used only above it.
  const int k = order - 1;
  const int64_t n = int64_t{1} << order, m = n / 2;
  const int sign = forward ? 1 : -1;
  const KvxFftPlan plan = {
      k,
      sign,
      static_cast<const float*>(ctx->radixTwiddleTables[k <= kvxRadixMaxK ? k : kvxRadixMaxK]),
      k > kvxRadixMaxK ? static_cast<const float*>(ctx->wideTwiddleTables[k]) : nullptr,
      static_cast<const float*>(ctx->realTwiddleTables[k]),
      static_cast<const int32_t*>(ctx->bitReverseTables[k])};
  kern.complexFft(in, out, plan);
  // Z[0] holds the even and odd sample sums: DC is re + im, Nyquist re - im, the difference taken
  // in double and rounded once. Recombination leaves index 0 alone.
  const float re = out[0], im = out[1];
  const double q = static_cast<double>(re) - static_cast<double>(im);
  out[0] = re + im;
  kern.recombine(out, m, sign, plan.real);
  // Perm keeps Nyquist in float 1; pack shifts floats 2..n-1 down by one (overlapping, hence
  // memmove) and puts Nyquist last. Example n=8: R0 R1 I1 R2 I2 R3 I3 R4.
  if (perm) {
    out[1] = static_cast<float>(q);
  } else {
    std::memmove(out + 1, out + 2, sizeof(float) * size_t(n - 2));
    out[n - 1] = static_cast<float>(q);
  }
}

extern "C" {

void kvxsRealFftlNip(const float* inSamps, float* outSamps, int32_t order, int32_t flags) {
  EngineContext* ctx = kvxContext();
  // The subtraction runs in 64 bits, so order = INT32_MIN cannot overflow; k is -1 for an order
  // whose tables have no slot.
  const int64_t k64 = int64_t{order} - 1;
  const int k = k64 >= 0 && k64 < kvxTableSlots ? static_cast<int>(k64) : -1;
  // Free releases the three tables of k and returns regardless of the other flags; an order
  // without a slot is ignored without a report.
  if (flags & KVX_Free) {
    if (k >= 0) {
      kvxRadixRelease(ctx, k);
      kvxRealRelease(ctx, k);
      kvxBitRevRelease(ctx, k);
    }
    return;
  }
  if (order < 0) return Fail(StatusBadArgument, "order<0", kLineOrder);
  if (order > 31) return Fail(StatusBadArgument, "order>31", kLineOrder);
  // Orders 0 and 1 need no tables. A failed fetch releases every table of the context and tries
  // once more; a second failure releases all again and reports out of memory.
  if (order >= 2 && !GetTables(ctx, k)) {
    kvxTablesReleaseAll(ctx);
    if (!GetTables(ctx, k)) {
      kvxTablesReleaseAll(ctx);
      return Fail(StatusOutOfMemory, "No working Twd memory", kLineOrder);
    }
  }
  // Init stops once the tables are held, before the arrays are checked.
  if (flags & KVX_Init) return;
  if (!inSamps) return Fail(StatusBadArgument, "inSamps==0", kLineArrays);
  if (!outSamps) return Fail(StatusBadArgument, "outSamps==0", kLineArrays);
  // Exactly one direction and exactly one layout must be set; both or neither is reported.
  const bool forward = (flags & KVX_Forw) != 0, inverse = (flags & KVX_Inv) != 0;
  if (forward && inverse)
    return Fail(StatusBadArgument, "(flags & 1) && (flags & 2)", kLineDirection);
  if (!forward && !inverse)
    return Fail(StatusBadArgument, "(flags & 1)==0 && (flags & 2)==0", kLineDirection);
  const bool pack = (flags & KVX_OutRCPack) != 0, perm = (flags & KVX_OutRCPerm) != 0;
  if (pack && perm) return Fail(StatusBadArgument, "(flags & 256) && (flags & 512)", kLineLayout);
  if (!pack && !perm)
    return Fail(StatusBadArgument, "(flags & 256)==0 && (flags & 512)==0", kLineLayout);

  // One sample is copied as is; two give DC x0 + x1 and Nyquist x0 - x1, identical in both
  // layouts.
  if (order == 0) {
    outSamps[0] = inSamps[0];
    return;
  }
  const int64_t n = int64_t{1} << order;
  if (order == 1) {
    const float x0 = inSamps[0], x1 = inSamps[1];
    outSamps[0] = x0 + x1;
    outSamps[1] = x0 - x1;
  } else {
    kvxRealFftSteps(*kvxFftBuilds[kvxOsBuild()], ctx, inSamps, outSamps, order, forward, perm);
  }
  // The inverse scales by 1/n unless NoScale; n is a power of two, so 1/n is exact in float (0.5
  // for order 1), and order 31 needs the 64-bit count.
  if (inverse && !(flags & KVX_NoScale))
    kvxsbMpy1(static_cast<float>(1.0 / static_cast<double>(n)), outSamps, n);
}

void dkvxsRealFftlNip(const float* inSamps, float* outSamps, int32_t order, int32_t flags) {
  // The same operation under a second name, arguments passed on unchanged.
  kvxsRealFftlNip(inSamps, outSamps, order, flags);
}

}  // extern "C"
