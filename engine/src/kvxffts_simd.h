// The real FFT's vector scheduling, written once over a traits class V and
// compiled once per processor build inside the build's namespace (the
// includer opens it). V::F holds V::C interleaved complex floats; V supplies
// Load/Store (unaligned), Set1, Add, Sub, Mul, Swap (re <-> im of each
// complex), DupRe/DupIm, Neg, AddSub (even lanes a - b, odd lanes a + b),
// SubAdd (even a + b, odd a - b), EvenOdd(e, o) (even lanes of e, odd of o),
// FirstFrom(a, b) (complex lane 0 of a, the rest of b), Reverse (complex lanes
// in reverse order), GatherPairs (V::C complex at a stride), Transpose(F
// r[V::C]) (row i, complex lane l <-> row l, complex lane i), Small (the
// transform of sizes with fewer chunks than a vector has lanes) and
// kMergeLevels (merge levels that one sweep keeps in registers, 1 to 4).
//
// Every butterfly performs the operations of the reference steps on the same
// operands: the vectors run across independent butterflies only, and sums are
// never regrouped. Products are (b.re * w.re - b.im * w.im, b.im * w.re + b.re
// * w.im): AddSub of b * DupRe(w) and Swap(b) * DupIm(w).
//
// The first stage fuses the bit-reversed copy with the first passes: lanes
// run across consecutive reversed chunk numbers, so that every load of the
// input is contiguous; a transposition then stores each chunk in one piece.
// Radix-4 passes of size 32 and more and the merges run across consecutive
// butterfly positions.

using F = typename V::F;

struct Cx {
  F re, im;  // DupRe and DupIm of a factor (the imaginary one conjugated for the inverse)
};

__attribute__((always_inline)) inline F CMul(F b, const Cx& w) {
  return V::AddSub(V::Mul(b, w.re), V::Mul(V::Swap(b), w.im));
}

// Radix-4 butterfly on vectors whose products are taken; y0..y3 replace a..d.
__attribute__((always_inline)) inline void Bfly4V(F& a, F& b, F& c, F& d, bool forward) {
  const F t0 = V::Add(a, b), t1 = V::Sub(a, b), t2 = V::Add(c, d), t3 = V::Sub(c, d);
  const F s3 = V::Swap(t3);
  a = V::Add(t0, t2);
  c = V::Sub(t0, t2);
  // t1 - i t3 = (t1.re + t3.im, t1.im - t3.re); t1 + i t3 = (t1.re - t3.im, t1.im + t3.re)
  const F minusI = V::SubAdd(t1, s3), plusI = V::AddSub(t1, s3);
  b = forward ? minusI : plusI;
  d = forward ? plusI : minusI;
}

__attribute__((always_inline)) inline Cx Bcast(const float* w, bool forward) {
  return {V::Set1(w[0]), V::Set1(forward ? w[1] : -w[1])};
}

inline uint32_t ReverseBits(uint32_t x, int bits) {
  x = __builtin_bswap32(x);
  x = ((x & 0x0F0F0F0Fu) << 4) | ((x >> 4) & 0x0F0F0F0Fu);
  x = ((x & 0x33333333u) << 2) | ((x >> 2) & 0x33333333u);
  x = ((x & 0x55555555u) << 1) | ((x >> 1) & 0x55555555u);
  return x >> (32 - bits);
}

// Bit-reversed copy, 4-point pass and 16-point pass, in chunks of 16 points:
// chunk c holds z[rev4(u) * G + rev(c)], u = 0..15, G = M/16 chunks.
void FirstStage16(const float* in, float* out, int k, int sign, const float f16[3][3][2]) {
  const int64_t g = int64_t{1} << (k - 4);
  const bool fwd = sign > 0;
  static constexpr int kRev4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  Cx w[3][3];
  for (int j = 0; j < 3; ++j)
    for (int p = 0; p < 3; ++p) w[j][p] = Bcast(f16[j][p], fwd);
  for (int64_t rc = 0; rc < g; rc += V::C) {
    F e[16];
#pragma GCC unroll 16
    for (int u = 0; u < 16; ++u) e[u] = V::Load(in + 2 * (kRev4[u] * g + rc));
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) Bfly4V(e[4 * q], e[4 * q + 1], e[4 * q + 2], e[4 * q + 3], fwd);
    Bfly4V(e[0], e[4], e[8], e[12], fwd);
#pragma GCC unroll 3
    for (int j = 1; j < 4; ++j) {
      e[4 + j] = CMul(e[4 + j], w[j - 1][1]);
      e[8 + j] = CMul(e[8 + j], w[j - 1][0]);
      e[12 + j] = CMul(e[12 + j], w[j - 1][2]);
      Bfly4V(e[j], e[4 + j], e[8 + j], e[12 + j], fwd);
    }
    float* dst[V::C];
    for (int l = 0; l < V::C; ++l)
      dst[l] = out + 32 * int64_t{ReverseBits(static_cast<uint32_t>(rc + l), k - 4)};
#pragma GCC unroll 4
    for (int t = 0; t < 16; t += V::C) {
      V::Transpose(e + t);
      for (int l = 0; l < V::C; ++l) V::Store(dst[l] + 2 * t, e[t + l]);
    }
  }
}

// Bit-reversed copy, 4-point pass and the radix-2 pass into 8-point blocks:
// chunk c holds z[rev3(u) * G + rev(c)], u = 0..7, G = M/8 chunks.
void FirstStage8(const float* in, float* out, int k, int sign, const float* e8) {
  const int64_t g = int64_t{1} << (k - 3);
  const bool fwd = sign > 0;
  static constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const Cx w[3] = {Bcast(e8, fwd), Bcast(e8 + 2, fwd), Bcast(e8 + 4, fwd)};
  for (int64_t rc = 0; rc < g; rc += V::C) {
    F e[8];
#pragma GCC unroll 8
    for (int u = 0; u < 8; ++u) e[u] = V::Load(in + 2 * (kRev3[u] * g + rc));
    Bfly4V(e[0], e[1], e[2], e[3], fwd);
    Bfly4V(e[4], e[5], e[6], e[7], fwd);
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const F b = j == 0 ? e[4] : CMul(e[4 + j], w[j - 1]);
      const F a = e[j];
      e[j] = V::Add(a, b);
      e[4 + j] = V::Sub(a, b);
    }
    float* dst[V::C];
    for (int l = 0; l < V::C; ++l)
      dst[l] = out + 16 * int64_t{ReverseBits(static_cast<uint32_t>(rc + l), k - 3)};
#pragma GCC unroll 2
    for (int t = 0; t < 8; t += V::C) {
      V::Transpose(e + t);
      for (int l = 0; l < V::C; ++l) V::Store(dst[l] + 2 * t, e[t + l]);
    }
  }
}

// One radix-4 pass of size s over m points, factors from the pass's vector
// layout in the radix table (s/4 >= V::C).
void Radix4Pass(float* data, int64_t m, int64_t s, const float* tw, int sign) {
  const int64_t q = s / 4;
  const bool fwd = sign > 0;
  for (int64_t base = 0; base < m; base += s) {
    float* x = data + 2 * base;
    for (int64_t j = 0; j < q; j += V::C) {
      float* pa = x + 2 * j;
      float* pb = pa + 2 * q;
      float* pc = pb + 2 * q;
      float* pd = pc + 2 * q;
      auto factor = [&](int w) {
        const F re = V::Load(tw + (2 * w) * (2 * q) + 2 * j);
        const F im = V::Load(tw + (2 * w + 1) * (2 * q) + 2 * j);
        return Cx{re, fwd ? im : V::Neg(im)};
      };
      F a = V::Load(pa), b = V::Load(pb), c = V::Load(pc), d = V::Load(pd);
      F pbm = CMul(b, factor(1)), pcm = CMul(c, factor(0)), pdm = CMul(d, factor(2));
      if (j == 0) {
        // Position 0 multiplies nothing.
        pbm = V::FirstFrom(b, pbm);
        pcm = V::FirstFrom(c, pcm);
        pdm = V::FirstFrom(d, pdm);
      }
      Bfly4V(a, pbm, pcm, pdm, fwd);
      V::Store(pa, a);
      V::Store(pb, pbm);
      V::Store(pc, pcm);
      V::Store(pd, pdm);
    }
  }
}

// Radix-4 passes of size 32 or 64 up to m (<= 1024) after the first stage.
void Radix4Rest(float* data, int64_t m, int sign, const float* radix, int km) {
  for (int64_t s = (km & 1) ? 32 : 64; s <= m; s *= 4)
    Radix4Pass(data, m, s, radix + kvxRadixPassOffset(km, s), sign);
}

// The factors of merge position j and j + size/2 (pairs j * stride of the
// table): W and -i W forward, conj(W) and i conj(W) inverse.
__attribute__((always_inline)) inline void MergeFactors(const float* table, int64_t j,
                                                        int64_t stride, bool fwd, Cx& lo, Cx& hi) {
  const F w = stride == 1 ? V::Load(table + 2 * j) : V::GatherPairs(table, j * stride, stride);
  const F wre = V::DupRe(w), wim = V::DupIm(w);
  lo = {wre, fwd ? wim : V::Neg(wim)};
  hi = {wim, fwd ? V::Neg(wre) : wre};
}

// R merge levels in one sweep through memory: a unit takes position p of
// 2^R consecutive blocks of length s (rows t = 0..2^R - 1) and merges them
// level by level into one block, every butterfly as in a single level. At
// level l row t sits at position q = p + (t mod 2^l) s of its block of length
// s 2^l, whose factor is that of q in the merge to length s 2^(l+1). The
// factors of a vector of positions are made once for all units.
template <int R>
void MergeSweep(float* data, int64_t n, int64_t s, const float* table, int64_t tableN, bool fwd) {
  constexpr int kRows = 1 << R;
  for (int64_t p = 0; p < s; p += V::C) {
    Cx w[kRows - 1];  // level l, offset u < 2^l: w[2^l - 1 + u]
    for (int l = 0; l < R; ++l) {
      const int64_t len = s << l, stride = tableN / (2 * len);
      for (int64_t u = 0; u < (int64_t{1} << l); ++u) {
        const int64_t q = p + u * s;
        Cx lo, hi;
        MergeFactors(table, q < len / 2 ? q : q - len / 2, stride, fwd, lo, hi);
        w[(1 << l) - 1 + u] = q < len / 2 ? lo : hi;
      }
    }
    for (int64_t base = 0; base < n; base += kRows * s) {
      float* x = data + 2 * (base + p);
      F e[kRows];
#pragma GCC unroll 16
      for (int t = 0; t < kRows; ++t) e[t] = V::Load(x + 2 * t * s);
#pragma GCC unroll 4
      for (int l = 0; l < R; ++l) {
        const int h = 1 << l;
#pragma GCC unroll 16
        for (int t = 0; t < kRows; ++t) {
          if (t & h) continue;
          const F a = e[t], b = CMul(e[t + h], w[h - 1 + (t & (h - 1))]);
          e[t] = V::Add(a, b);
          e[t + h] = V::Sub(a, b);
        }
      }
#pragma GCC unroll 16
      for (int t = 0; t < kRows; ++t) V::Store(x + 2 * t * s, e[t]);
    }
  }
}

// The merges of blocks of length size up to n, as kvxCombinePass, as many
// levels per sweep as the build keeps in registers.
void MergePasses(float* data, int64_t n, int64_t size, const float* table, int64_t tableN,
                 int sign) {
  const bool fwd = sign > 0;
  for (int64_t s = size; s < n;) {
    int levels = 0;
    while (levels < V::kMergeLevels && (s << (levels + 1)) <= n) ++levels;
    switch (levels) {
      case 4:
        MergeSweep<4>(data, n, s, table, tableN, fwd);
        break;
      case 3:
        MergeSweep<3>(data, n, s, table, tableN, fwd);
        break;
      case 2:
        MergeSweep<2>(data, n, s, table, tableN, fwd);
        break;
      default:
        MergeSweep<1>(data, n, s, table, tableN, fwd);
        break;
    }
    s <<= levels;
  }
}

void ComplexFft(const float* in, float* out, const KvxFftPlan& plan) {
  const int k = plan.k;
  const int km = k < kvxRadixMaxK ? k : kvxRadixMaxK;
  const int64_t m = int64_t{1} << k;
  const bool even = (km & 1) == 0;
  // The first stage needs at least one vector of chunks.
  if ((even ? m / 16 : m / 8) < V::C) {
    V::Small(in, out, plan);
    return;
  }
  if (even) {
    float f16[3][3][2];
    kvxSixteenFactors(plan.radix, km, f16);
    FirstStage16(in, out, k, plan.sign, f16);
  } else {
    FirstStage8(in, out, k, plan.sign, plan.radix + 2 + 6 * ((int64_t{1} << km) / 8));
  }
  if (k <= kvxRadixMaxK) {
    Radix4Rest(out, m, plan.sign, plan.radix, km);
    return;
  }
  constexpr int64_t sub = int64_t{1} << kvxRadixMaxK;
  const int64_t block = m < (int64_t{1} << kvxBlockK) ? m : (int64_t{1} << kvxBlockK);
  const bool quarter = k > kvxBlockK;
  const float* blockTable = quarter ? plan.wide + m : plan.wide;
  const int64_t blockTableN = quarter ? (int64_t{1} << kvxBlockK) : m;
  for (int64_t b = 0; b < m; b += block) {
    for (int64_t s = 0; s < block; s += sub)
      Radix4Rest(out + 2 * (b + s), sub, plan.sign, plan.radix, kvxRadixMaxK);
    MergePasses(out + 2 * b, block, sub, blockTable, blockTableN, plan.sign);
  }
  if (m > block) MergePasses(out, m, block, plan.wide, m, plan.sign);
}

void Recombine(float* data, int64_t m, int sign, const float* tw) {
  if (m < 2) return;
  const int64_t last = m / 2;  // pairs 1..last - 1
  int64_t p = 1;
  const bool fwd = sign > 0;
  for (; p + V::C <= last; p += V::C) {
    float* pm = data + 2 * p;
    float* pj = data + 2 * (m - p - (V::C - 1));
    const F x = V::Load(pm);
    const F y = V::Reverse(V::Load(pj));
    const F w = V::Load(tw + 2 * (p - 1));
    const F v = V::AddSub(x, y);                   // (D, S)
    const F u1 = V::Mul(V::DupIm(v), w);           // (S wr, S wi)
    const F u2 = V::Mul(V::DupRe(v), V::Swap(w));  // (D wi, D wr)
    F zm, zj;
    if (fwd) {
      const F ab = V::SubAdd(u1, u2);                 // (S wr + D wi, S wi - D wr)
      zm = V::SubAdd(ab, y);                          // (A + Re j, B - Im j)
      zj = V::EvenOdd(V::Sub(x, ab), V::Sub(ab, x));  // (Re m - A, B - Im m)
    } else {
      const F ab = V::AddSub(u1, u2);  // (S wr - D wi, D wr + S wi)
      zm = V::SubAdd(x, ab);           // (Re m + A, Im m - B)
      zj = V::Sub(y, ab);
    }
    V::Store(pm, zm);
    V::Store(pj, V::Reverse(zj));
  }
  kvxRecombinePairs(data, m, sign, tw, p, last);
  if (fwd) data[m + 1] = -data[m + 1];
}
