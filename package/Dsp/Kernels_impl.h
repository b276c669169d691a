// The kernels of the Dsp routines, written once and compiled once per
// processor build: the includer opens the build's namespace and compiles with
// the build's flags. The compiler vectorises the plain loops for the build's
// instruction set; where it cannot see the lanes (Four1's stages, FFTReal's
// separation) an AVX2 form written with intrinsics serves the AVX2 and
// AVX-512 builds. Every form performs per output the operations of the plain
// loop in its order (contraction is off), so the builds agree bit for bit.
//
// Nothing here may reach a function shared with the other builds: an inline
// function from a common header, compiled here with wider instructions, could
// be the copy the linker keeps for all of them. Hence the own helpers below
// and no standard header beyond the types of Kernels.h.
// No include guard: included once per build.

inline float ToSingle(double v) {
  return static_cast<float>(v);
}

inline int64_t Max64(int64_t a, int64_t b) {
  return a > b ? a : b;
}

// ---- Four1's stages --------------------------------------------------------

void Four1StageScalar(float* base, int64_t n, int64_t mmax, int64_t k0, int64_t kc,
                      const double* twr2, const double* twi2) {
  const int64_t istep = 2 * mmax;
  for (int64_t b = 0; b < n; b += istep) {
    float* lo = base + b + 2 * k0;
    float* hi = lo + mmax;
    for (int64_t k = 0; k < kc; ++k) {
      const double wr = twr2[2 * k];
      const double wi = twi2[2 * k];
      const double dr = hi[2 * k];
      const double di = hi[2 * k + 1];
      const double tempr = wr * dr - wi * di;
      const double tempi = wr * di + wi * dr;
      const double ar = lo[2 * k];
      const double ai = lo[2 * k + 1];
      hi[2 * k] = ToSingle(ar - tempr);
      hi[2 * k + 1] = ToSingle(ai - tempi);
      lo[2 * k] = ToSingle(ar + tempr);
      lo[2 * k + 1] = ToSingle(ai + tempi);
    }
  }
}

#if defined(__AVX2__)
// Two complex values per vector: (dr, di) pairs as doubles; the swapped
// pairs times (wi, wi) and addsub give (wr*dr - wi*di, wr*di + wi*dr).
inline void ButterflyAvx2(float* lo, float* hi, __m256d wr, __m256d wi) {
  const __m256d d = _mm256_cvtps_pd(_mm_loadu_ps(hi));
  const __m256d l = _mm256_cvtps_pd(_mm_loadu_ps(lo));
  const __m256d t =
      _mm256_addsub_pd(_mm256_mul_pd(wr, d), _mm256_mul_pd(wi, _mm256_permute_pd(d, 0x5)));
  _mm_storeu_ps(hi, _mm256_cvtpd_ps(_mm256_sub_pd(l, t)));
  _mm_storeu_ps(lo, _mm256_cvtpd_ps(_mm256_add_pd(l, t)));
}

#if defined(__AVX512F__)
// As ButterflyAvx2 with four complex values; AVX-512 has no addsub, so the
// difference and the sum are both formed and the sum taken in the odd lanes.
inline void ButterflyAvx512(float* lo, float* hi, __m512d wr, __m512d wi) {
  const __m512d d = _mm512_cvtps_pd(_mm256_loadu_ps(hi));
  const __m512d l = _mm512_cvtps_pd(_mm256_loadu_ps(lo));
  const __m512d a = _mm512_mul_pd(wr, d);
  const __m512d b = _mm512_mul_pd(wi, _mm512_permute_pd(d, 0x55));
  const __m512d t = _mm512_mask_add_pd(_mm512_sub_pd(a, b), 0xAA, a, b);
  _mm256_storeu_ps(hi, _mm512_cvtpd_ps(_mm512_sub_pd(l, t)));
  _mm256_storeu_ps(lo, _mm512_cvtpd_ps(_mm512_add_pd(l, t)));
}
#endif

void Four1Stage(float* base, int64_t n, int64_t mmax, int64_t k0, int64_t kc, const double* twr2,
                const double* twi2) {
  const int64_t istep = 2 * mmax;
  if (kc == 1) {
    // The first stage: one butterfly per block of four floats; two blocks
    // at a time, regrouped into (lo, lo) and (hi, hi) vectors.
    const __m256d wr = _mm256_set1_pd(twr2[0]);
    const __m256d wi = _mm256_set1_pd(twi2[0]);
    float* p = base + 2 * k0;
    int64_t b = 0;
    for (; b + 2 * istep <= n; b += 2 * istep) {
      const __m256d x0 = _mm256_cvtps_pd(_mm_loadu_ps(p + b));
      const __m256d x1 = _mm256_cvtps_pd(_mm_loadu_ps(p + b + istep));
      const __m256d l = _mm256_permute2f128_pd(x0, x1, 0x20);
      const __m256d d = _mm256_permute2f128_pd(x0, x1, 0x31);
      const __m256d t =
          _mm256_addsub_pd(_mm256_mul_pd(wr, d), _mm256_mul_pd(wi, _mm256_permute_pd(d, 0x5)));
      const __m256d nl = _mm256_add_pd(l, t);
      const __m256d nh = _mm256_sub_pd(l, t);
      _mm_storeu_ps(p + b, _mm256_cvtpd_ps(_mm256_permute2f128_pd(nl, nh, 0x20)));
      _mm_storeu_ps(p + b + istep, _mm256_cvtpd_ps(_mm256_permute2f128_pd(nl, nh, 0x31)));
    }
    if (b < n) Four1StageScalar(base + b, n - b, mmax, k0, kc, twr2, twi2);
    return;
  }
#if defined(__AVX512F__)
  // Four complex values per vector where the runs allow (powers of two).
  if (kc % 4 == 0) {
    for (int64_t b = 0; b < n; b += istep) {
      float* lo = base + b + 2 * k0;
      float* hi = lo + mmax;
      for (int64_t k = 0; k < kc; k += 4)
        ButterflyAvx512(lo + 2 * k, hi + 2 * k, _mm512_loadu_pd(twr2 + 2 * k),
                        _mm512_loadu_pd(twi2 + 2 * k));
    }
    return;
  }
#endif
  // kc is even here: the stage sizes and run lengths are powers of two.
  for (int64_t b = 0; b < n; b += istep) {
    float* lo = base + b + 2 * k0;
    float* hi = lo + mmax;
    for (int64_t k = 0; k < kc; k += 2)
      ButterflyAvx2(lo + 2 * k, hi + 2 * k, _mm256_loadu_pd(twr2 + 2 * k),
                    _mm256_loadu_pd(twi2 + 2 * k));
  }
}
#else
void Four1Stage(float* base, int64_t n, int64_t mmax, int64_t k0, int64_t kc, const double* twr2,
                const double* twi2) {
  Four1StageScalar(base, n, mmax, k0, kc, twr2, twi2);
}
#endif

// ---- FFTReal's separation of the packed halves ----------------------------

// Value i1, i2 at the front pairs with i3, i4 mirrored from the back.
void SeparateHalvesScalar(float* data, int64_t nc, double c1, double c2, int64_t k0, int64_t len,
                          const double* twr2, const double* twi2) {
  for (int64_t u = 0; u < len; ++u) {
    const double wr = twr2[2 * u];
    const double wi = twi2[2 * u];
    const int64_t i = k0 + u + 2;
    const int64_t i1 = 2 * i - 1;
    const int64_t i2 = i1 + 1;
    const int64_t i3 = 2 * nc + 3 - i2;
    const int64_t i4 = i3 + 1;
    const double h1r = c1 * (static_cast<double>(data[i1]) + data[i3]);
    const double h1i = c1 * (static_cast<double>(data[i2]) - data[i4]);
    const double h2r = -c2 * (static_cast<double>(data[i2]) + data[i4]);
    const double h2i = c2 * (static_cast<double>(data[i1]) - data[i3]);
    data[i1] = ToSingle(h1r + wr * h2r - wi * h2i);
    data[i2] = ToSingle(h1i + wr * h2i + wi * h2r);
    data[i3] = ToSingle(h1r - wr * h2r + wi * h2i);
    data[i4] = ToSingle(-h1i + wr * h2i + wi * h2r);
  }
}

#if defined(__AVX2__)
// Two values i, i+1 per vector, lanes (re, im). With P = (a1, a2) from the
// front and Q = (a3, a4) from the back, S = P + Q and D = P - Q give
// H1 = (c1 S.re, c1 D.im) and H2 = (-c2 S.im, c2 D.re); then the front is
// addsub(H1 + wr H2, wi swap(H2)) and the back (h1r + -(wr h2r), -h1i + wr h2i)
// + wi swap(H2): per element the operations of the scalar rule.
void SeparateHalves(float* data, int64_t nc, double c1, double c2, int64_t k0, int64_t len,
                    const double* twr2, const double* twi2) {
  const __m256d vc1 = _mm256_set1_pd(c1);
  const __m256d vc2 = _mm256_setr_pd(-c2, c2, -c2, c2);
  const __m256d oddSign = _mm256_setr_pd(0.0, -0.0, 0.0, -0.0);
  const __m256d evenSign = _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0);
  int64_t u = 0;
#if defined(__AVX512F__)
  // Four values i .. i+3 per vector, the back ones reversed by 128-bit lanes;
  // AVX-512 has neither addsub nor (without DQ) a double xor, so the odd
  // lanes take the sum by mask and the signs flip as integers.
  {
    const __m512d wc1 = _mm512_set1_pd(c1);
    const __m512d wc2 = _mm512_setr_pd(-c2, c2, -c2, c2, -c2, c2, -c2, c2);
    const __m512i odd = _mm512_setr_epi64(0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN);
    const __m512i even = _mm512_setr_epi64(INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0);
    auto flip = [](__m512d v, __m512i m) {
      return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), m));
    };
    for (; u + 3 < len && 4 * (k0 + u + 2) + 9 < 2 * nc; u += 4) {
      const int64_t i = k0 + u + 2;
      float* front = data + 2 * i - 1;
      float* back = data + 2 * nc - 3 - 2 * i;  // values i+3 .. i
      const __m512d p = _mm512_cvtps_pd(_mm256_loadu_ps(front));
      const __m512d qr = _mm512_cvtps_pd(_mm256_loadu_ps(back));
      const __m512d q = _mm512_shuffle_f64x2(qr, qr, 0x1B);
      const __m512d sum = _mm512_add_pd(p, q);
      const __m512d dif = _mm512_sub_pd(p, q);
      const __m512d h1 = _mm512_mul_pd(wc1, _mm512_mask_blend_pd(0xAA, sum, dif));
      const __m512d x =
          _mm512_mask_blend_pd(0xAA, _mm512_permute_pd(sum, 0x55), _mm512_permute_pd(dif, 0x55));
      const __m512d h2 = _mm512_mul_pd(wc2, x);
      const __m512d wr = _mm512_loadu_pd(twr2 + 2 * u);
      const __m512d wi = _mm512_loadu_pd(twi2 + 2 * u);
      const __m512d a = _mm512_mul_pd(wr, h2);
      const __m512d b = _mm512_mul_pd(wi, _mm512_permute_pd(h2, 0x55));
      const __m512d ha = _mm512_add_pd(h1, a);
      const __m512d f = _mm512_mask_add_pd(_mm512_sub_pd(ha, b), 0xAA, ha, b);
      const __m512d g = _mm512_add_pd(flip(h1, odd), flip(a, even));
      const __m512d bk = _mm512_add_pd(g, b);
      _mm256_storeu_ps(front, _mm512_cvtpd_ps(f));
      _mm256_storeu_ps(back, _mm512_cvtpd_ps(_mm512_shuffle_f64x2(bk, bk, 0x1B)));
    }
  }
#endif
  // Front and back blocks of the pair must not meet (they do at the middle).
  for (; u + 1 < len && 4 * (k0 + u + 3) < 2 * nc - 1; u += 2) {
    const int64_t i = k0 + u + 2;
    float* front = data + 2 * i - 1;
    float* back = data + 2 * nc + 1 - 2 * i;  // values i+1, i
    const __m256d p = _mm256_cvtps_pd(_mm_loadu_ps(front));
    const __m256d q =
        _mm256_permute2f128_pd(_mm256_cvtps_pd(_mm_loadu_ps(back)), _mm256_setzero_pd(), 0x01);
    const __m256d sum = _mm256_add_pd(p, q);
    const __m256d dif = _mm256_sub_pd(p, q);
    const __m256d h1 = _mm256_mul_pd(vc1, _mm256_blend_pd(sum, dif, 0xA));
    const __m256d x =
        _mm256_blend_pd(_mm256_permute_pd(sum, 0x5), _mm256_permute_pd(dif, 0x5), 0xA);
    const __m256d h2 = _mm256_mul_pd(vc2, x);
    const __m256d wr = _mm256_loadu_pd(twr2 + 2 * u);
    const __m256d wi = _mm256_loadu_pd(twi2 + 2 * u);
    const __m256d a = _mm256_mul_pd(wr, h2);
    const __m256d b = _mm256_mul_pd(wi, _mm256_permute_pd(h2, 0x5));
    const __m256d f = _mm256_addsub_pd(_mm256_add_pd(h1, a), b);
    const __m256d g = _mm256_add_pd(_mm256_xor_pd(h1, oddSign), _mm256_xor_pd(a, evenSign));
    const __m256d bk = _mm256_add_pd(g, b);
    _mm_storeu_ps(front, _mm256_cvtpd_ps(f));
    _mm_storeu_ps(back, _mm256_cvtpd_ps(_mm256_permute2f128_pd(bk, bk, 0x01)));
  }
  // Leave the 256-bit state clean before the scalar tail: GCC turns that call
  // into a sibling jump without the vzeroupper it puts before returns, and the
  // dirty upper halves then slow every later SSE instruction of the process
  // (libm's cosine, for one, runs at half speed).
  _mm256_zeroupper();
  if (u < len) SeparateHalvesScalar(data, nc, c1, c2, k0 + u, len - u, twr2 + 2 * u, twi2 + 2 * u);
}
#else
void SeparateHalves(float* data, int64_t nc, double c1, double c2, int64_t k0, int64_t len,
                    const double* twr2, const double* twi2) {
  SeparateHalvesScalar(data, nc, c1, c2, k0, len, twr2, twi2);
}
#endif

// ---- FFTJ and FFTCooly -----------------------------------------------------

void SweepFFTJ(int64_t count, float* __restrict r0, float* __restrict i0, float* __restrict r1,
               float* __restrict i1, const double* __restrict twr, const double* __restrict twi) {
  for (int64_t t = 0; t < count; ++t) {
    const double wr = twr[t];
    const double wi = twi[t];
    const double xt = static_cast<double>(r0[t]) - r1[t];
    r0[t] = ToSingle(static_cast<double>(r0[t]) + r1[t]);
    const double yt = static_cast<double>(i0[t]) - i1[t];
    i0[t] = ToSingle(static_cast<double>(i0[t]) + i1[t]);
    r1[t] = ToSingle(xt * wr + yt * wi);
    i1[t] = ToSingle(yt * wr - xt * wi);
  }
}

template <int H>
void SweepFFTJSmall(int64_t blocks, float* __restrict re, float* __restrict im,
                    const double* __restrict twr, const double* __restrict twi) {
  for (int64_t b = 0; b < blocks; ++b) {
    float* r0 = re + 2 * H * b;
    float* i0 = im + 2 * H * b;
    for (int t = 0; t < H; ++t) {
      const double wr = twr[t];
      const double wi = twi[t];
      const double xt = static_cast<double>(r0[t]) - r0[t + H];
      r0[t] = ToSingle(static_cast<double>(r0[t]) + r0[t + H]);
      const double yt = static_cast<double>(i0[t]) - i0[t + H];
      i0[t] = ToSingle(static_cast<double>(i0[t]) + i0[t + H]);
      r0[t + H] = ToSingle(xt * wr + yt * wi);
      i0[t + H] = ToSingle(yt * wr - xt * wi);
    }
  }
}

void SweepCooly(int64_t count, float* __restrict r0, float* __restrict i0, float* __restrict r1,
                float* __restrict i1, const float* __restrict twr, const float* __restrict twi) {
  for (int64_t t = 0; t < count; ++t) {
    const double wr = twr[t];
    const double wi = twi[t];
    const double tr = wr * r1[t] - wi * i1[t];
    const double ti = wr * i1[t] + wi * r1[t];
    r1[t] = ToSingle(r0[t] - tr);
    i1[t] = ToSingle(i0[t] - ti);
    r0[t] = ToSingle(r0[t] + tr);
    i0[t] = ToSingle(i0[t] + ti);
  }
}

// ---- Correlation -----------------------------------------------------------

// Row by row: within a row every output element is distinct, so the row
// vectorises, and each r[k] still receives its products in ascending i.
void AutoCorrelationRows(int64_t n, const float* x, float* r) {
  for (int64_t i = 0; i < n; ++i) {
    const double xi = x[i];
    float* ri = r + i;
    for (int64_t j = 0; j < n; ++j)
      ri[j] = ToSingle(static_cast<double>(ri[j]) + xi * static_cast<double>(x[j]));
  }
}

// Adds the terms x[j] * 0 of the samples that fall outside the signal for a
// lag. They change a running sum only when it is -0 (it becomes +0) or when a
// sample is infinite or NaN (the sum becomes NaN); otherwise the sum stays.
inline void AddZeroTerms(float& s, const float* x, int64_t j0, int64_t j1, bool allFinite) {
  if (j0 >= j1) return;
  if (allFinite && !(s == 0.0f && __builtin_signbit(s))) return;
  for (int64_t j = j0; j < j1; ++j) s = ToSingle(static_cast<double>(s) + x[j] * 0.0);
}

inline void AddProduct(float& s, double a, float b) {
  // a * b is exact in double (both 32-bit values).
  s = ToSingle(static_cast<double>(s) + a * static_cast<double>(b));
}

// Lags lag0 .. lag0 + count - 1 (all >= 0): r at lag L (index L + n - 1)
// collects x[j] * x[j + L] for j = 0 .. n-1-L, then the zero terms.
void NonNegativeLags(int64_t n, const float* x, float* out, int64_t lag0, int64_t count) {
  const int64_t common = n - (lag0 + count - 1);  // j < common is valid for every lag here
  float acc[kLagBlock];
  for (int64_t t = 0; t < count; ++t) acc[t] = out[t];
  if (count == kLagBlock) {
    for (int64_t j = 0; j < common; ++j) {
      const double xj = x[j];
      const float* xm = x + j + lag0;
      for (int64_t t = 0; t < kLagBlock; ++t)
        acc[t] = ToSingle(static_cast<double>(acc[t]) + xj * static_cast<double>(xm[t]));
    }
  } else {
    for (int64_t j = 0; j < common; ++j)
      for (int64_t t = 0; t < count; ++t) AddProduct(acc[t], x[j], x[j + lag0 + t]);
  }
  // The lags below the block's largest have a few more valid samples.
  for (int64_t t = 0; t < count; ++t) {
    const int64_t end = n - (lag0 + t);
    for (int64_t j = Max64(common, 0); j < end; ++j) AddProduct(acc[t], x[j], x[j + lag0 + t]);
  }
  for (int64_t t = 0; t < count; ++t) out[t] = acc[t];
}

// Lags lag0 .. lag0 + count - 1 (all < 0): the leading samples j < -L have no
// partner, so their zero terms come first, then x[j] * x[j + L] for
// j = -L .. n-1.
void NegativeLags(int64_t n, const float* x, float* out, int64_t lag0, int64_t count,
                  bool allFinite) {
  const int64_t start = -lag0;  // j >= start is valid for every lag here
  float acc[kLagBlock];
  for (int64_t t = 0; t < count; ++t) {
    const int64_t lag = lag0 + t;
    float s = out[t];
    AddZeroTerms(s, x, 0, -lag, allFinite);
    // Lags above the block's smallest start earlier than the common part.
    for (int64_t j = -lag; j < start; ++j) AddProduct(s, x[j], x[j + lag]);
    acc[t] = s;
  }
  if (count == kLagBlock) {
    for (int64_t j = start; j < n; ++j) {
      const double xj = x[j];
      const float* xm = x + j + lag0;
      for (int64_t t = 0; t < kLagBlock; ++t)
        acc[t] = ToSingle(static_cast<double>(acc[t]) + xj * static_cast<double>(xm[t]));
    }
  } else {
    for (int64_t j = start; j < n; ++j)
      for (int64_t t = 0; t < count; ++t) AddProduct(acc[t], x[j], x[j + lag0 + t]);
  }
  for (int64_t t = 0; t < count; ++t) out[t] = acc[t];
}

// ---- FFTtwo's separation ----------------------------------------------------

#if defined(__AVX2__)
typedef float SepF __attribute__((vector_size(32)));
typedef double SepD __attribute__((vector_size(64)));
#endif

// Complex value m (floats 2m+1, 2m+2 of the one-based fft1) and its mirror
// nc - m, for m = 1 .. nc/2, four at a time while the four values and their
// mirrors are disjoint: the mirrors are loaded as one vector and their pairs
// reversed, so that each lane meets its partner; even lanes hold the real
// parts, odd lanes the imaginary ones. The rest, the middle value (its own
// mirror) included, goes one at a time with the same operations.
void SeparateTwo(int64_t nc, float* fft1, float* fft2) {
  int64_t m = 1;
#if defined(__AVX2__)  // two-lane builds shuffle these vectors slower than the plain loop runs
  for (; m + 3 < nc - m - 3; m += 4) {
    float* front1 = fft1 + 2 * m + 1;
    float* back1 = fft1 + 2 * (nc - m - 3) + 1;
    SepF f, g;
    __builtin_memcpy(&f, front1, sizeof f);
    __builtin_memcpy(&g, back1, sizeof g);
    const SepF c = __builtin_shufflevector(g, g, 6, 7, 4, 5, 2, 3, 0, 1);
    const SepD fd = __builtin_convertvector(f, SepD);
    const SepD cd = __builtin_convertvector(c, SepD);
    const SepD sum = 0.5 * (fd + cd);   // rep, aip
    const SepD diff = 0.5 * (fd - cd);  // rem, aim
    const SepD nd = -diff;
    const SepF o1 = __builtin_convertvector(
        __builtin_shufflevector(sum, diff, 0, 9, 2, 11, 4, 13, 6, 15), SepF);
    const SepF o1m =
        __builtin_convertvector(__builtin_shufflevector(sum, nd, 0, 9, 2, 11, 4, 13, 6, 15), SepF);
    const SepF o2 =
        __builtin_convertvector(__builtin_shufflevector(sum, nd, 1, 8, 3, 10, 5, 12, 7, 14), SepF);
    const SepF o2m = __builtin_convertvector(
        __builtin_shufflevector(sum, diff, 1, 8, 3, 10, 5, 12, 7, 14), SepF);
    const SepF r1 = __builtin_shufflevector(o1m, o1m, 6, 7, 4, 5, 2, 3, 0, 1);
    const SepF r2 = __builtin_shufflevector(o2m, o2m, 6, 7, 4, 5, 2, 3, 0, 1);
    __builtin_memcpy(front1, &o1, sizeof o1);
    __builtin_memcpy(back1, &r1, sizeof r1);
    __builtin_memcpy(fft2 + 2 * m + 1, &o2, sizeof o2);
    __builtin_memcpy(fft2 + 2 * (nc - m - 3) + 1, &r2, sizeof r2);
  }
#endif
  const int64_t nn2 = 2 * nc + 2;
  const int64_t nn3 = 2 * nc + 3;
  for (int64_t j = 2 * m + 1; j <= nc + 1; j += 2) {
    const double rep = 0.5 * (static_cast<double>(fft1[j]) + fft1[nn2 - j]);
    const double rem = 0.5 * (static_cast<double>(fft1[j]) - fft1[nn2 - j]);
    const double aip = 0.5 * (static_cast<double>(fft1[j + 1]) + fft1[nn3 - j]);
    const double aim = 0.5 * (static_cast<double>(fft1[j + 1]) - fft1[nn3 - j]);
    fft1[j] = ToSingle(rep);
    fft1[j + 1] = ToSingle(aim);
    fft1[nn2 - j] = ToSingle(rep);
    fft1[nn3 - j] = ToSingle(-aim);
    fft2[j] = ToSingle(aip);
    fft2[j + 1] = ToSingle(-rem);
    fft2[nn2 - j] = ToSingle(aip);
    fft2[nn3 - j] = ToSingle(rem);
  }
}

// ---- Elementary functions and the routines built on them ------------------

#include "Elementary_impl.h"

void Cosines(int64_t count, const double* x, double* out) {
  ForEachVector(count,
                [&](int64_t i, int64_t len) { StoreD(out + i, Cos(LoadD(x + i, len)), len); });
}

void SinesCosines(int64_t count, const double* x, double* s, double* c) {
  ForEachVector(count, [&](int64_t i, int64_t len) {
    VecD vs, vc;
    SinCos(LoadD(x + i, len), vs, vc);
    StoreD(s + i, vs, len);
    StoreD(c + i, vc, len);
  });
}

void Arctangents(int64_t count, const double* x, double* out) {
  ForEachVector(count,
                [&](int64_t i, int64_t len) { StoreD(out + i, Atan(LoadD(x + i, len)), len); });
}

void Exponentials(int64_t count, const double* x, double* out) {
  ForEachVector(count,
                [&](int64_t i, int64_t len) { StoreD(out + i, Exp(LoadD(x + i, len)), len); });
}

void Logarithms10(int64_t count, const double* x, double* out) {
  ForEachVector(count,
                [&](int64_t i, int64_t len) { StoreD(out + i, Log10(LoadD(x + i, len)), len); });
}

// Weight w(i) of sample i in double, phi = (2 pi i) / n, the sample becomes
// w(i) * sample rounded to 32 bits.
// For a power-of-two n the quotient by n is the product with 1/n exactly.
template <int kWindow, bool kPowerOfTwo>
void CosineWindowT(int64_t n, float* data) {
  constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
  const double dn = static_cast<double>(n);
  const double inv = 1.0 / dn;
  VecD iota;
  for (int l = 0; l < kLanes; ++l) iota[l] = l;
  ForEachVector(n, [&](int64_t i, int64_t len) {
    const VecD turns = kTwoPi * (iota + static_cast<double>(i));
    const VecD phi = kPowerOfTwo ? turns * inv : turns / dn;
    VecD w;
    if constexpr (kWindow == 1) {
      w = 0.5 * (1.0 - Cos(phi));
    } else if constexpr (kWindow == 2) {
      w = 0.54 - 0.46 * Cos(phi);
    } else if constexpr (kWindow == 3) {
      w = 0.2810639 - 0.5208972 * Cos(phi) + 0.1980399 * Cos(2.0 * phi);
    } else {
      w = 0.42 - 0.5 * Cos(phi) + 0.08 * Cos(2.0 * phi);
    }
    StoreF(data + i, w * LoadF(data + i, len), len);
  });
}

template <bool kPowerOfTwo>
void CosineWindowN(int window, int64_t n, float* data) {
  switch (window) {
    case 1:
      CosineWindowT<1, kPowerOfTwo>(n, data);
      break;
    case 2:
      CosineWindowT<2, kPowerOfTwo>(n, data);
      break;
    case 3:
      CosineWindowT<3, kPowerOfTwo>(n, data);
      break;
    case 5:
      CosineWindowT<5, kPowerOfTwo>(n, data);
      break;
    default:
      break;
  }
}

void CosineWindow(int window, int64_t n, float* data) {
  if ((n & (n - 1)) == 0)
    CosineWindowN<true>(window, n, data);
  else
    CosineWindowN<false>(window, n, data);
}

// re, im -> sqrt(re^2 + im^2), atan(im / re) in degrees (90 for re = 0).
void AmplitudePhase(int64_t count, float* re, float* im) {
  constexpr double kDegPerRad = 57.29577951308232;
  ForEachVector(count, [&](int64_t i, int64_t len) {
    const VecD r = LoadF(re + i, len);
    const VecD m = LoadF(im + i, len);
    const VecD a = Sqrt(r * r + m * m);
    const VecI zero = r == 0.0;
    // A zero real part divides 1 instead and takes 90 below.
    const VecD ratio = m / (zero ? Splat(1.0) : r);
    const VecD p = zero ? Splat(90.0) : Atan(ratio) * kDegPerRad;
    StoreF(re + i, a, len);
    StoreF(im + i, p, len);
  });
}

// ---- The twiddle recurrence across chains ------------------------------------

// Advances chains c < count, each by its own rotation (wpr[c], wpi[c]), len
// steps from (wr[c], wi[c]), in the operations of the scalar recurrence:
// wr' = wr wpr - wi wpi + wr, wi' = wi wpr + wr wpi + wi. With outR, chain c's
// values before each step go to outR[c stride + 2u] and [c stride + 2u + 1],
// likewise outI. wr and wi are left at the values after the last step.
void TwiddleChains(int count, int64_t len, const double* wpr, const double* wpi, double* wr,
                   double* wi, double* outR, double* outI, int64_t stride) {
  for (int g = 0; g < count; g += kLanes) {
    const int64_t lanes = count - g < kLanes ? count - g : kLanes;
    const VecD pr = LoadD(wpr + g, lanes), pi = LoadD(wpi + g, lanes);
    VecD r = LoadD(wr + g, lanes), i = LoadD(wi + g, lanes);
    if (outR != nullptr) {
      for (int64_t u = 0; u < len; ++u) {
        for (int64_t l = 0; l < lanes; ++l) {
          double* pR = outR + (g + l) * stride + 2 * u;
          double* pI = outI + (g + l) * stride + 2 * u;
          pR[0] = pR[1] = r[l];
          pI[0] = pI[1] = i[l];
        }
        const VecD t = r;
        r = r * pr - i * pi + r;
        i = i * pr + t * pi + i;
      }
    } else {
      for (int64_t u = 0; u < len; ++u) {
        const VecD t = r;
        r = r * pr - i * pi + r;
        i = i * pr + t * pi + i;
      }
    }
    StoreD(wr + g, r, lanes);
    StoreD(wi + g, i, lanes);
  }
}

// The run's chains in vector lanes while a kernel works on them.
struct ChainRegs {
  static constexpr int kGroups = (ChainRun::kMax + kLanes - 1) / kLanes;
  VecD r[kGroups], i[kGroups], pr[kGroups], pi[kGroups];
  int groups = 0;
};

inline int64_t LanesOf(const ChainRun& run, int g) {
  const int64_t left = run.count - g * kLanes;
  return left < kLanes ? left : kLanes;
}

inline void LoadChains(const ChainRun& run, ChainRegs& c) {
  c.groups = (run.count + kLanes - 1) / kLanes;
  for (int g = 0; g < c.groups; ++g) {
    const int64_t lanes = LanesOf(run, g);
    c.r[g] = LoadD(run.wr + g * kLanes, lanes);
    c.i[g] = LoadD(run.wi + g * kLanes, lanes);
    c.pr[g] = LoadD(run.wpr + g * kLanes, lanes);
    c.pi[g] = LoadD(run.wpi + g * kLanes, lanes);
  }
}

inline void StoreChains(ChainRun& run, const ChainRegs& c) {
  for (int g = 0; g < c.groups; ++g) {
    const int64_t lanes = LanesOf(run, g);
    StoreD(run.wr + g * kLanes, c.r[g], lanes);
    StoreD(run.wi + g * kLanes, c.i[g], lanes);
  }
}

// One step of every chain; at a unit boundary the checkpoints first. A chain
// past its length runs on, unread.
inline void StepChains(ChainRun& run, ChainRegs& c) {
  if ((run.t & (run.unit - 1)) == 0) {
    StoreChains(run, c);
    for (int k = 0; k < run.count; ++k)
      if (run.t < run.length[k] && (run.t & (run.every[k] - 1)) == 0) {
        run.cpR[k][run.t / run.every[k]] = run.wr[k];
        run.cpI[k][run.t / run.every[k]] = run.wi[k];
      }
  }
  for (int g = 0; g < c.groups; ++g) {
    const VecD t = c.r[g];
    c.r[g] = c.r[g] * c.pr[g] - c.i[g] * c.pi[g] + c.r[g];
    c.i[g] = c.i[g] * c.pr[g] + t * c.pi[g] + c.i[g];
  }
  ++run.t;
}

// Where a call of `steps` steps ends: whole units, not past the run's end.
inline int64_t ChainTarget(const ChainRun& run, int64_t steps) {
  if (steps <= 0) return run.t;
  int64_t target = run.t + steps;
  target = (target + run.unit - 1) & ~(run.unit - 1);
  return target < run.end ? target : run.end;
}

void AdvanceChains(ChainRun* run, int64_t steps) {
  const int64_t target = ChainTarget(*run, steps);
  if (run->t >= target) return;
  ChainRegs c;
  LoadChains(*run, c);
  while (run->t < target) StepChains(*run, c);
  StoreChains(*run, c);
}

void Four1StageChains(float* base, int64_t n, int64_t mmax, int64_t k0, int64_t kc,
                      const double* twr2, const double* twi2, ChainRun* run, int64_t steps) {
  const int64_t target = ChainTarget(*run, steps);
#if defined(__AVX2__)
#if defined(__AVX512F__)
  constexpr int64_t kPer = 4;  // complex values per butterfly vector
#else
  constexpr int64_t kPer = 2;
#endif
  if (run->t < target && kc % kPer == 0) {
    ChainRegs c;
    LoadChains(*run, c);
    const int64_t istep = 2 * mmax;
    const int64_t vectors = (n / istep) * (kc / kPer);
    const int64_t period = vectors / (target - run->t) > 0 ? vectors / (target - run->t) : 1;
    int64_t countdown = period;
    for (int64_t b = 0; b < n; b += istep) {
      float* lo = base + b + 2 * k0;
      float* hi = lo + mmax;
      for (int64_t k = 0; k < kc; k += kPer) {
#if defined(__AVX512F__)
        ButterflyAvx512(lo + 2 * k, hi + 2 * k, _mm512_loadu_pd(twr2 + 2 * k),
                        _mm512_loadu_pd(twi2 + 2 * k));
#else
        ButterflyAvx2(lo + 2 * k, hi + 2 * k, _mm256_loadu_pd(twr2 + 2 * k),
                      _mm256_loadu_pd(twi2 + 2 * k));
#endif
        if (--countdown == 0) {
          countdown = period;
          if (run->t < target) StepChains(*run, c);
        }
      }
    }
    while (run->t < target) StepChains(*run, c);
    StoreChains(*run, c);
    return;
  }
#endif
  Four1Stage(base, n, mmax, k0, kc, twr2, twi2);
  AdvanceChains(run, target - run->t);
}

// ---- Extremes, layout and scaling ------------------------------------------

typedef float VecS __attribute__((vector_size(8 * kLanes)));
inline constexpr int kSLanes = 2 * kLanes;

inline VecS LoadS(const float* p) {
  VecS v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// The sequential rule "if x beats m then m = x" (strictly, so NaN never
// enters and the first of equal values stays) runs in every lane over its
// own share of the elements. The lanes' winners then meet by the same rule.
// The value so found is the sequential one; only for a zero can its bits
// differ (+0 and -0 are equal), and then the sequential result is the first
// zero in the array.
template <typename Beats>
float SequentialExtreme(int64_t n, const float* data, float start, Beats beats) {
  VecS m[4];
  for (auto& v : m) v = VecS{} + start;
  int64_t i = 0;
  for (; i + 4 * kSLanes <= n; i += 4 * kSLanes)
    for (int a = 0; a < 4; ++a) {
      const VecS x = LoadS(data + i + a * kSLanes);
      m[a] = beats(x, m[a]) ? x : m[a];
    }
  float r = start;
  for (int a = 0; a < 4; ++a)
    for (int l = 0; l < kSLanes; ++l)
      if (beats(m[a][l], r)) r = m[a][l];
  for (; i < n; ++i)
    if (beats(data[i], r)) r = data[i];
  return r;
}

inline float FirstZeroIfZero(int64_t n, const float* data, float r) {
  if (r != 0.0f) return r;
  for (int64_t i = 0; i < n; ++i)
    if (data[i] == 0.0f) return data[i];
  return r;
}

// FindMaxA and FindMinA for n >= 1: start at data[0]; a NaN there is never
// beaten.
float FindMaxA(int64_t n, const float* data) {
  const float start = data[0];
  if (start != start) return start;
  const float r = SequentialExtreme(n, data, start, [](auto x, auto m) { return x > m; });
  return FirstZeroIfZero(n, data, r);
}

float FindMinA(int64_t n, const float* data) {
  const float start = data[0];
  if (start != start) return start;
  const float r = SequentialExtreme(n, data, start, [](auto x, auto m) { return x < m; });
  return FirstZeroIfZero(n, data, r);
}

// FindMax: the largest magnitude from 0; equal magnitudes have equal bits.
float FindMaxMagnitude(int64_t n, const float* data) {
  VecS m[4] = {};
  int64_t i = 0;
  for (; i + 4 * kSLanes <= n; i += 4 * kSLanes)
    for (int a = 0; a < 4; ++a) {
      const VecS x = (VecS)((VecI)LoadS(data + i + a * kSLanes) & 0x7fffffff7fffffffLL);
      m[a] = x > m[a] ? x : m[a];
    }
  float r = 0.0f;
  for (int a = 0; a < 4; ++a)
    for (int l = 0; l < kSLanes; ++l)
      if (m[a][l] > r) r = m[a][l];
  for (; i < n; ++i) {
    const float x = __builtin_fabsf(data[i]);
    if (x > r) r = x;
  }
  return r;
}

// FindLogMin: the smallest positive value below 1, else 1.
float FindLogMin(int64_t n, const float* data) {
  return SequentialExtreme(n, data, 1.0f, [](auto x, auto m) { return x < m && x > 0.0f; });
}

// re[i] = src[2i+1] / n, im[i] = src[2i+2] / n. For a power-of-two n the
// quotient is the product with 1/n exactly (no float over 2^30 leaves the
// normal doubles).
void ArrangePairs(int64_t n, const float* src, float* __restrict re, float* __restrict im) {
  const double dn = static_cast<double>(n);
  if ((n & (n - 1)) == 0) {
    const double inv = 1.0 / dn;
    for (int64_t i = 0; i < n; ++i) {
      re[i] = ToSingle(static_cast<double>(src[2 * i + 1]) * inv);
      im[i] = ToSingle(static_cast<double>(src[2 * i + 2]) * inv);
    }
  } else {
    for (int64_t i = 0; i < n; ++i) {
      re[i] = ToSingle(src[2 * i + 1] / dn);
      im[i] = ToSingle(src[2 * i + 2] / dn);
    }
  }
}

// data[i] = factor * data[i] (Scale) and data[i] - dc (RemoveDC): a float
// operation rounds exactly as the double one rounded to 32 bits.
void ScaleSingles(int64_t n, float factor, float* data) {
  for (int64_t i = 0; i < n; ++i) data[i] = factor * data[i];
}

void SubtractSingle(int64_t n, float dc, float* data) {
  for (int64_t i = 0; i < n; ++i) data[i] = data[i] - dc;
}

// ---- The build's table -----------------------------------------------------

inline constexpr DspKernels MakeTable(const char* name) {
  return DspKernels{name,
                    &Four1Stage,
                    &SeparateHalves,
                    &SeparateTwo,
                    &SweepFFTJ,
                    {&SweepFFTJSmall<1>, &SweepFFTJSmall<2>, &SweepFFTJSmall<4>},
                    &SweepCooly,
                    &AutoCorrelationRows,
                    &NonNegativeLags,
                    &NegativeLags,
                    &Cosines,
                    &SinesCosines,
                    &Arctangents,
                    &Exponentials,
                    &Logarithms10,
                    &CosineWindow,
                    &AmplitudePhase,
                    &FindMaxA,
                    &FindMinA,
                    &FindMaxMagnitude,
                    &FindLogMin,
                    &ArrangePairs,
                    &ScaleSingles,
                    &SubtractSingle,
                    &TwiddleChains,
                    &AdvanceChains,
                    &Four1StageChains};
}
