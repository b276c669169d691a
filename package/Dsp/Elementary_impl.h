// Cosine, sine, arctangent, exponential and decimal logarithm of our own, in
// double precision, for the per-sample weights, phases, twiddle factors and
// levels of the Dsp routines.
//
// The C library's functions differ in their last bit between libraries,
// versions and processor paths, and are scalar. These are written once over
// a vector of kLanes doubles and compiled once per build (this header is
// included by Kernels_impl.h inside the build's namespace): every lane, and a
// tail padded into a full vector, performs the same IEEE operations in the
// same order with no fused operation, so every build, machine and library
// gives the same bits. The error stays within 1 ulp (measured in the tests
// against long double): the argument reduction keeps the remainder as an
// unevaluated sum of two doubles, and the kernels are minimax polynomials on
// [-pi/4, pi/4] (cosine, sine) and on the five intervals of the classic
// arctangent reduction.
//
// Cosine and sine are within 1 ulp for |x| < 2^26 pi/2 (about 1e8), where
// the products of the quadrant with the 27-bit pieces of pi/2 are exact;
// beyond that they stay deterministic but lose accuracy. The arctangent, the
// exponential and the decimal logarithm are within 1 ulp everywhere.
// No include guard: included once per build.

#if defined(__AVX512F__)
#define VANDREL_LANES 8
#elif defined(__AVX__)
#define VANDREL_LANES 4
#else
#define VANDREL_LANES 2
#endif

inline constexpr int kLanes = VANDREL_LANES;
typedef double VecD __attribute__((vector_size(8 * VANDREL_LANES)));
typedef long long VecI __attribute__((vector_size(8 * VANDREL_LANES)));
#undef VANDREL_LANES

#define VANDREL_INLINE inline __attribute__((always_inline))

VANDREL_INLINE VecD Splat(double v) {
  return VecD{} + v;
}

VANDREL_INLINE VecD Abs(VecD x) {
  return (VecD)((VecI)x & 0x7fffffffffffffffLL);
}

VANDREL_INLINE VecD Negate(VecD x) {
  return (VecD)((VecI)x ^ static_cast<long long>(0x8000000000000000ULL));
}

// Correctly rounded, as IEEE requires of every square root instruction.
VANDREL_INLINE VecD Sqrt(VecD x) {
#if defined(__AVX512F__)
  return (VecD)_mm512_sqrt_pd((__m512d)x);
#elif defined(__AVX__)
  return (VecD)_mm256_sqrt_pd((__m256d)x);
#elif defined(__SSE2__)
  return (VecD)_mm_sqrt_pd((__m128d)x);
#else
  VecD r;
  for (int l = 0; l < kLanes; ++l) r[l] = __builtin_sqrt(x[l]);
  return r;
#endif
}

// s + e == a + b exactly, whatever the magnitudes.
VANDREL_INLINE void TwoSum(VecD a, VecD b, VecD& s, VecD& e) {
  s = a + b;
  const VecD bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// x = k pi/2 + (hi + lo), |hi + lo| <= pi/4 (slightly above at the rounding
// of k); q = k mod 4.
VANDREL_INLINE void ReduceQuadrant(VecD x, VecD& hi, VecD& lo, VecI& q) {
  constexpr double kInvPio2 = 0x1.45f306dc9c883p-1;
  constexpr double kShifter = 0x1.8p52;  // adding it rounds to an integer
  // pi/2 in 27-bit pieces, so that k * piece is exact for |k| < 2^26.
  constexpr double kPio2a = 0x1.921fb54p+0;
  constexpr double kPio2b = 0x1.10b461p-30;
  constexpr double kPio2c = 0x1.a62633p-58;
  constexpr double kPio2d = 0x1.45c06e0e68948p-86;
  const VecD t = x * kInvPio2 + kShifter;
  const VecD k = t - kShifter;
  q = (VecI)t & 3;
  const VecD a = x - k * kPio2a;  // exact: x and k pi/2 are within a factor 2
  VecD s1, e1, s2, e2;
  TwoSum(a, -(k * kPio2b), s1, e1);
  TwoSum(s1, -(k * kPio2c), s2, e2);
  const VecD tail = (e1 + e2) - k * kPio2d;
  hi = s2 + tail;
  lo = (s2 - hi) + tail;
}

// sin(x + y) for |x| <= pi/4, y the tail of the argument.
VANDREL_INLINE VecD SinKernel(VecD x, VecD y) {
  constexpr double S1 = -1.66666666666666324348e-01;
  constexpr double S2 = 8.33333333332248946124e-03;
  constexpr double S3 = -1.98412698298579493134e-04;
  constexpr double S4 = 2.75573137070700676789e-06;
  constexpr double S5 = -2.50507602534068634195e-08;
  constexpr double S6 = 1.58969099521155010221e-10;
  const VecD z = x * x;
  const VecD v = z * x;
  const VecD r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4. Above 0.3 a part qx of z/2 is taken off 1
// first, exactly, so that the rounding of 1 - z/2 loses nothing.
VANDREL_INLINE VecD CosKernel(VecD x, VecD y) {
  constexpr double C1 = 4.16666666666666019037e-02;
  constexpr double C2 = -1.38888888888741095749e-03;
  constexpr double C3 = 2.48015872894767294178e-05;
  constexpr double C4 = -2.75573143513906633035e-07;
  constexpr double C5 = 2.08757232129817482790e-09;
  constexpr double C6 = -1.13596475577881948265e-11;
  const VecD z = x * x;
  const VecD r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  const VecD ax = Abs(x);
  // |x| / 4 cut to its upper 21 significand bits: 1 - qx is exact.
  const VecD quarter = (VecD)((VecI)ax & static_cast<long long>(0xffffffff00000000ULL)) * 0.25;
  const VecD qx = ax < 0.3 ? Splat(0.0) : (ax > 0.78125 ? Splat(0.28125) : quarter);
  const VecD hz = 0.5 * z - qx;
  const VecD a = 1.0 - qx;
  return a - (hz - (z * r - x * y));
}

VANDREL_INLINE void SinCos(VecD x, VecD& s, VecD& c) {
  VecD hi, lo;
  VecI q;
  ReduceQuadrant(x, hi, lo, q);
  const VecD ks = SinKernel(hi, lo);
  const VecD kc = CosKernel(hi, lo);
  // Quadrant q: sin is ks, kc, -ks, -kc; cos is kc, -ks, -kc, ks.
  const VecI odd = (q & 1) != 0;
  const VecD sv = odd ? kc : ks;
  const VecD cv = odd ? ks : kc;
  s = (q & 2) != 0 ? Negate(sv) : sv;
  s = x == 0.0 ? x : s;  // sin(-0) is -0
  c = ((q + 1) & 2) != 0 ? Negate(cv) : cv;
}

VANDREL_INLINE bool AnyLane(VecI m) {
  long long a = 0;
  for (int l = 0; l < kLanes; ++l) a |= m[l];
  return a != 0;
}

// SinCos's cosine. Consecutive phases mostly share a quadrant's parity, and
// then one kernel serves every lane: the same operations per lane as
// evaluating both and selecting.
VANDREL_INLINE VecD Cos(VecD x) {
  VecD hi, lo;
  VecI q;
  ReduceQuadrant(x, hi, lo, q);
  const VecI odd = (q & 1) != 0;
  VecD cv;
  if (!AnyLane(odd))
    cv = CosKernel(hi, lo);
  else if (!AnyLane(~odd))
    cv = SinKernel(hi, lo);
  else
    cv = odd ? SinKernel(hi, lo) : CosKernel(hi, lo);
  return ((q + 1) & 2) != 0 ? Negate(cv) : cv;
}

VANDREL_INLINE VecD Atan(VecD x) {
  constexpr double aT0 = 3.33333333333329318027e-01;
  constexpr double aT1 = -1.99999999998764832476e-01;
  constexpr double aT2 = 1.42857142725034663711e-01;
  constexpr double aT3 = -1.11111104054623557880e-01;
  constexpr double aT4 = 9.09088713343650656196e-02;
  constexpr double aT5 = -7.69187620504482999495e-02;
  constexpr double aT6 = 6.66107313738753120669e-02;
  constexpr double aT7 = -5.83357013379057348645e-02;
  constexpr double aT8 = 4.97687799461593236017e-02;
  constexpr double aT9 = -3.65315727442169155270e-02;
  constexpr double aT10 = 1.62858201153657823623e-02;
  const VecD ax = Abs(x);
  // The interval picks t = (ax A - B) / (C + ax D) and atan(c) = hi + lo at
  // its centre c: t = ax (c = 0), (2ax - 1)/(2 + ax) (c = 1/2),
  // (ax - 1)/(1 + ax) (c = 1), (ax - 1.5)/(1 + 1.5 ax) (c = 3/2), -1/ax (c = inf).
  const VecI i0 = ax >= 0.4375, i1 = ax >= 0.6875, i2 = ax >= 1.1875, i3 = ax >= 2.4375;
  const VecD A = i3 ? Splat(0.0) : i0 ? (i1 ? Splat(1.0) : Splat(2.0)) : Splat(1.0);
  const VecD B = i3 ? Splat(1.0) : i2 ? Splat(1.5) : i0 ? Splat(1.0) : Splat(0.0);
  const VecD C = i3 ? Splat(0.0) : i0 ? (i1 ? Splat(1.0) : Splat(2.0)) : Splat(1.0);
  const VecD D = i3 ? Splat(1.0) : i2 ? Splat(1.5) : i0 ? Splat(1.0) : Splat(0.0);
  const VecD hi = i3   ? Splat(1.57079632679489655800e+00)
                  : i2 ? Splat(9.82793723247329054082e-01)
                  : i1 ? Splat(7.85398163397448278999e-01)
                  : i0 ? Splat(4.63647609000806093515e-01)
                       : Splat(0.0);
  const VecD lo = i3   ? Splat(6.12323399573676603587e-17)
                  : i2 ? Splat(1.39033110312309984516e-17)
                  : i1 ? Splat(3.06161699786838301793e-17)
                  : i0 ? Splat(2.26987774529616870924e-17)
                       : Splat(0.0);
  const VecD t = (ax * A - B) / (C + ax * D);
  const VecD z = t * t;
  const VecD w = z * z;
  const VecD s1 = z * (aT0 + w * (aT2 + w * (aT4 + w * (aT6 + w * (aT8 + w * aT10)))));
  const VecD s2 = w * (aT1 + w * (aT3 + w * (aT5 + w * (aT7 + w * aT9))));
  VecD r = hi - ((t * (s1 + s2) - lo) - t);
  // Far out (infinity included) the result is pi/2 rounded.
  r = ax >= 0x1p66 ? Splat(1.57079632679489655800e+00 + 6.12323399573676603587e-17) : r;
  r = (VecD)((VecI)r | ((VecI)x & static_cast<long long>(0x8000000000000000ULL)));
  return x != x ? x + x : r;
}

// e^x within 1 ulp: x = k ln2 + r with ln2 in two pieces (k ln2hi exact for
// the k that do not overflow), a rational approximation of e^r on
// [-ln2/2, ln2/2], and 2^k applied as two exact-or-once-rounded powers so
// that subnormal results round once.
VANDREL_INLINE VecD Exp(VecD x) {
  constexpr double kInvLn2 = 1.44269504088896338700e+00;
  constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 significant bits
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kShifter = 0x1.8p52;
  constexpr double P1 = 1.66666666666666019037e-01;
  constexpr double P2 = -2.77777777770155933842e-03;
  constexpr double P3 = 6.61375632143793436117e-05;
  constexpr double P4 = -1.65339022054652515390e-06;
  constexpr double P5 = 4.13813679705723846039e-08;
  // Beyond these e^x overflows to infinity or underflows to 0 anyway; the
  // clamp keeps k within the two-power scaling below.
  VecD xc = x > 710.0 ? Splat(710.0) : x;
  xc = xc < -746.0 ? Splat(-746.0) : xc;
  xc = x != x ? Splat(0.0) : xc;
  const VecD t = xc * kInvLn2 + kShifter;
  const VecD k = t - kShifter;
  const VecI ki = (VecI)t - (VecI)Splat(kShifter);
  const VecD hi = xc - k * kLn2Hi;
  const VecD lo = k * kLn2Lo;
  const VecD r = hi - lo;
  const VecD z = r * r;
  const VecD c = r - z * (P1 + z * (P2 + z * (P3 + z * (P4 + z * P5))));
  const VecD y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
  const VecI ka = ki >> 1;
  const VecI kb = ki - ka;
  const VecD sa = (VecD)((ka + 1023) << 52);
  const VecD sb = (VecD)((kb + 1023) << 52);
  const VecD e = (y * sa) * sb;
  return x != x ? x + x : e;
}

// log10(x) within 1 ulp: x = 2^k (1 + f), 1 + f within [sqrt2/2, sqrt2);
// log(1 + f) as f - f^2/2 + s (f^2/2 + R(s^2)), s = f / (2 + f), with f - f^2/2
// split into a 21-bit head and a tail so that the products with the pieces
// of 1/ln10 and log10(2) carry the extra bits to the final sum.
VANDREL_INLINE VecD Log10(VecD x) {
  constexpr double kTwo54 = 0x1p54;
  constexpr double kIvLn10Hi = 4.34294481878168880939e-01;
  constexpr double kIvLn10Lo = 2.50829467116452752298e-11;
  constexpr double kLog10_2Hi = 3.01029995663611771306e-01;
  constexpr double kLog10_2Lo = 3.69423907715893078616e-13;
  constexpr double Lg1 = 6.666666666666735130e-01;
  constexpr double Lg2 = 3.999999999940941908e-01;
  constexpr double Lg3 = 2.857142874366239149e-01;
  constexpr double Lg4 = 2.222219843214978396e-01;
  constexpr double Lg5 = 1.818357216161805012e-01;
  constexpr double Lg6 = 1.531383769920937332e-01;
  constexpr double Lg7 = 1.479819860511658591e-01;
  const VecI sub = x < 0x1p-1022;  // subnormals (and what is left to the special cases)
  const VecD xs = sub ? x * kTwo54 : x;
  const VecI bits = (VecI)xs;
  const VecI hx = (bits >> 32) & 0xfffff;
  const VecI i = (hx + 0x95f64) & 0x100000;
  const VecD m = (VecD)((bits & 0x000fffffffffffffLL) | ((i ^ 0x3ff00000) << 32));
  const VecI kint = ((bits >> 52) & 0x7ff) - 1023 + (i >> 20) - (sub ? VecI{} + 54 : VecI{});
  // kint as a double through the bits of 1.5 2^52 + kint: exact, and one
  // integer add where two-lane builds have no 64-bit integer conversion.
  const VecD k = (VecD)(kint + (VecI)Splat(0x1.8p52)) - 0x1.8p52;
  const VecD f = m - 1.0;
  const VecD hfsq = 0.5 * f * f;
  const VecD s = f / (2.0 + f);
  const VecD z = s * s;
  const VecD w = z * z;
  const VecD t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const VecD t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  const VecD r = s * (hfsq + (t2 + t1));
  const VecD hi = (VecD)((VecI)(f - hfsq) & static_cast<long long>(0xffffffff00000000ULL));
  const VecD lo = ((f - hi) - hfsq) + r;
  VecD valHi = hi * kIvLn10Hi;
  const VecD y2 = k * kLog10_2Hi;
  VecD valLo = k * kLog10_2Lo + (lo + hi) * kIvLn10Lo + lo * kIvLn10Hi;
  const VecD sum = y2 + valHi;
  valLo = valLo + ((y2 - sum) + valHi);
  valHi = sum;
  VecD res = valLo + valHi;
  const double inf = __builtin_inf();
  res = x == inf ? x : res;
  res = x == 0.0 ? Splat(-inf) : res;
  res = x < 0.0 ? Splat(__builtin_nan("")) : res;
  return x != x ? x + x : res;
}

// Applies f to count doubles of src into dst, a full vector at a time; the
// tail goes through one vector padded with zeros, so it is computed exactly
// as a full vector would compute it.
template <typename F>
VANDREL_INLINE void ForEachVector(int64_t count, F&& f) {
  int64_t i = 0;
  for (; i + kLanes <= count; i += kLanes) f(i, kLanes);
  if (i < count) f(i, count - i);
}

VANDREL_INLINE VecD LoadD(const double* p, int64_t len) {
  VecD v = Splat(0.0);
  if (len == kLanes) {
    __builtin_memcpy(&v, p, sizeof v);
  } else {
    for (int64_t l = 0; l < len; ++l) v[l] = p[l];
  }
  return v;
}

VANDREL_INLINE void StoreD(double* p, VecD v, int64_t len) {
  if (len == kLanes) {
    __builtin_memcpy(p, &v, sizeof v);
  } else {
    for (int64_t l = 0; l < len; ++l) p[l] = v[l];
  }
}

typedef float VecF __attribute__((vector_size(4 * sizeof(VecD) / 8)));

VANDREL_INLINE VecD LoadF(const float* p, int64_t len) {
  if (len == kLanes) {
    VecF f;
    __builtin_memcpy(&f, p, sizeof f);
    return __builtin_convertvector(f, VecD);
  }
  VecD v = Splat(0.0);
  for (int64_t l = 0; l < len; ++l) v[l] = p[l];
  return v;
}

// Rounded to 32 bits to nearest, as a scalar conversion rounds.
VANDREL_INLINE void StoreF(float* p, VecD v, int64_t len) {
  if (len == kLanes) {
    const VecF f = __builtin_convertvector(v, VecF);
    __builtin_memcpy(p, &f, sizeof f);
    return;
  }
  for (int64_t l = 0; l < len; ++l) p[l] = static_cast<float>(v[l]);
}

#undef VANDREL_INLINE
