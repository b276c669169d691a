// AVX2 build of the real FFT's kernels: four complex floats per vector.
// This file alone is compiled with -mavx2 -mfma; no fused operation is used.
#include <immintrin.h>

#include "kvxffts.h"
#include "kvxtwd.h"

namespace kvx_fft_avx2 {

struct V {
  using F = __m256;
  static constexpr int C = 4;
  static constexpr int kMergeLevels = 3;  // merge levels per sweep
  static F Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, F v) { _mm256_storeu_ps(p, v); }
  static F Set1(float x) { return _mm256_set1_ps(x); }
  static F Add(F a, F b) { return _mm256_add_ps(a, b); }
  static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F Swap(F a) { return _mm256_permute_ps(a, 0xB1); }
  static F DupRe(F a) { return _mm256_moveldup_ps(a); }
  static F DupIm(F a) { return _mm256_movehdup_ps(a); }
  static F Neg(F a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
  static F AddSub(F a, F b) { return _mm256_addsub_ps(a, b); }
  // a + b is a - (-b) exactly, and a - b is a + (-b).
  static F SubAdd(F a, F b) { return _mm256_addsub_ps(a, Neg(b)); }
  static F EvenOdd(F e, F o) { return _mm256_blend_ps(o, e, 0x55); }
  static F FirstFrom(F a, F b) { return _mm256_blend_ps(b, a, 0x03); }
  static F Reverse(F a) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(a), 0x1B));
  }
  // Four pair loads: cheaper than a gather instruction on most AVX2 machines.
  static F GatherPairs(const float* t, int64_t first, int64_t stride) {
    const double* d = reinterpret_cast<const double*>(t) + first;
    const __m128d lo = _mm_loadh_pd(_mm_load_sd(d), d + stride);
    const __m128d hi = _mm_loadh_pd(_mm_load_sd(d + 2 * stride), d + 3 * stride);
    return _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1));
  }
  static void Small(const float* in, float* out, const KvxFftPlan& plan) {
    kvxBitRevCopy(in, out, plan.k, plan.bitRev);
    kvxCplxFft(out, plan);
  }
  static void Transpose(F* r) {
    const __m256d t0 = _mm256_unpacklo_pd(_mm256_castps_pd(r[0]), _mm256_castps_pd(r[1]));
    const __m256d t1 = _mm256_unpackhi_pd(_mm256_castps_pd(r[0]), _mm256_castps_pd(r[1]));
    const __m256d t2 = _mm256_unpacklo_pd(_mm256_castps_pd(r[2]), _mm256_castps_pd(r[3]));
    const __m256d t3 = _mm256_unpackhi_pd(_mm256_castps_pd(r[2]), _mm256_castps_pd(r[3]));
    r[0] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));
    r[1] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));
    r[2] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));
    r[3] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));
  }
};

#include "kvxffts_simd.h"

}  // namespace kvx_fft_avx2

const KvxFftKernels kvxFftAvx2 = {"avx2", &kvx_fft_avx2::ComplexFft, &kvx_fft_avx2::Recombine};
