// AVX-512 build of the real FFT's kernels: eight complex floats per vector.
// This file alone is compiled with -mavx512f -mavx2 -mfma and uses AVX-512F
// instructions only (the build is chosen on AVX512F); no fused operation.
#include <immintrin.h>

#include "kvxffts.h"
#include "kvxtwd.h"

namespace kvx_fft_avx512 {

// Traits for kvxffts_simd.h in this namespace: each F holds eight interleaved complex floats
// (sixteen float lanes).
struct V {
  using F = __m512;
  static constexpr int C = 8;
  // With four levels, one sweep merges sixteen consecutive blocks, so MergeSweep<4> works on
  // sixteen row vectors.
  static constexpr int kMergeLevels = 4;  // merge levels per sweep
  static F Load(const float* p) { return _mm512_loadu_ps(p); }
  static void Store(float* p, F v) { _mm512_storeu_ps(p, v); }
  static F Set1(float x) { return _mm512_set1_ps(x); }
  static F Add(F a, F b) { return _mm512_add_ps(a, b); }
  static F Sub(F a, F b) { return _mm512_sub_ps(a, b); }
  static F Mul(F a, F b) { return _mm512_mul_ps(a, b); }
  static F Swap(F a) { return _mm512_permute_ps(a, 0xB1); }
  static F DupRe(F a) { return _mm512_moveldup_ps(a); }
  static F DupIm(F a) { return _mm512_movehdup_ps(a); }
  // Flips each float's sign bit with an integer XOR, because the float XOR intrinsic belongs to
  // AVX-512DQ, not AVX-512F.
  static F Neg(F a) {
    return _mm512_castsi512_ps(
        _mm512_xor_si512(_mm512_castps_si512(a), _mm512_set1_epi32(INT32_MIN)));
  }
  // Mask 0xAAAA selects the odd float lanes (imaginary places), which take a + b; even lanes keep
  // a - b. Each lane is one add or subtract, so results match _mm256_addsub_ps bit for bit.
  static F AddSub(F a, F b) { return _mm512_mask_add_ps(_mm512_sub_ps(a, b), 0xAAAA, a, b); }
  static F SubAdd(F a, F b) { return _mm512_mask_sub_ps(_mm512_add_ps(a, b), 0xAAAA, a, b); }
  // 0x5555 takes the even float lanes, the real places, from e.
  static F EvenOdd(F e, F o) { return _mm512_mask_mov_ps(o, 0x5555, e); }
  // 0x0003 covers floats 0 and 1, that is, complex lane 0.
  static F FirstFrom(F a, F b) { return _mm512_mask_mov_ps(b, 0x0003, a); }
  static F Reverse(F a) {
    // _mm512_set_epi64 lists the highest element first, so element i takes source element 7 - i.
    // Each 64-bit element is one complex, so re and im keep their order.
    return _mm512_castpd_ps(
        _mm512_permutexvar_pd(_mm512_set_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_castps_pd(a)));
  }
  static F GatherPairs(const float* t, int64_t first, int64_t stride) {
    // Builds pair indices first + l * stride for l = 0..7. _mm512_mul_epu32 uses only the low
    // unsigned 32 bits of each element. With first 3 and stride 4, the indices are 3, 7, ..., 31,
    // each read as one double (scale 8), that is, one complex.
    const __m512i idx = _mm512_add_epi64(
        _mm512_set1_epi64(first),
        _mm512_mul_epu32(_mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0), _mm512_set1_epi64(stride)));
    return _mm512_castpd_ps(_mm512_i64gather_pd(idx, reinterpret_cast<const double*>(t), 8));
  }
  // Too few chunks for eight lanes: the four-lane schedule.
  static void Small(const float* in, float* out, const KvxFftPlan& plan) {
    // With even order, the first stage here needs m/16 >= 8 chunks, but the AVX2 build needs only
    // 4. So m = 64 still runs vectorised there.
    kvxFftAvx2.complexFft(in, out, plan);
  }
  // 8 x 8 complex: 128-bit pairs, then lanes of 256 and 512 bits.
  static void Transpose(F* r) {
    __m512d a[4], b[4], c[4], d[4];
    for (int i = 0; i < 4; ++i) {
      a[i] = _mm512_unpacklo_pd(_mm512_castps_pd(r[2 * i]), _mm512_castps_pd(r[2 * i + 1]));
      b[i] = _mm512_unpackhi_pd(_mm512_castps_pd(r[2 * i]), _mm512_castps_pd(r[2 * i + 1]));
    }
    c[0] = _mm512_shuffle_f64x2(a[0], a[1], 0x88);
    c[1] = _mm512_shuffle_f64x2(a[0], a[1], 0xDD);
    c[2] = _mm512_shuffle_f64x2(a[2], a[3], 0x88);
    c[3] = _mm512_shuffle_f64x2(a[2], a[3], 0xDD);
    d[0] = _mm512_shuffle_f64x2(b[0], b[1], 0x88);
    d[1] = _mm512_shuffle_f64x2(b[0], b[1], 0xDD);
    d[2] = _mm512_shuffle_f64x2(b[2], b[3], 0x88);
    d[3] = _mm512_shuffle_f64x2(b[2], b[3], 0xDD);
    // Rows 0 and 4 take the even and odd 128-bit lanes of c[0] and c[2], which are complex lanes 0
    // and 4 of every input row. Every r was already read into a and b, so writing r in place loses
    // nothing.
    r[0] = _mm512_castpd_ps(_mm512_shuffle_f64x2(c[0], c[2], 0x88));
    r[4] = _mm512_castpd_ps(_mm512_shuffle_f64x2(c[0], c[2], 0xDD));
    r[2] = _mm512_castpd_ps(_mm512_shuffle_f64x2(c[1], c[3], 0x88));
    r[6] = _mm512_castpd_ps(_mm512_shuffle_f64x2(c[1], c[3], 0xDD));
    // b came from unpackhi, so d carries the odd complex lanes, which fill rows 1, 3, 5 and 7.
    r[1] = _mm512_castpd_ps(_mm512_shuffle_f64x2(d[0], d[2], 0x88));
    r[5] = _mm512_castpd_ps(_mm512_shuffle_f64x2(d[0], d[2], 0xDD));
    r[3] = _mm512_castpd_ps(_mm512_shuffle_f64x2(d[1], d[3], 0x88));
    r[7] = _mm512_castpd_ps(_mm512_shuffle_f64x2(d[1], d[3], 0xDD));
  }
};

#include "kvxffts_simd.h"

}  // namespace kvx_fft_avx512

const KvxFftKernels kvxFftAvx512 = {"avx512", &kvx_fft_avx512::ComplexFft,
                                    &kvx_fft_avx512::Recombine};
