// Generic build of the real FFT's kernels: two complex floats per vector with
// the SSE2 instructions every x86-64 processor has (the reference steps on
// other processors). The recombination takes one pair per step.
#include "kvxffts.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "kvxtwd.h"

namespace kvx_fft_generic {

struct V {
  using F = __m128;
  static constexpr int C = 2;
  static constexpr int kMergeLevels = 2;  // merge levels per sweep
  static F Load(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, F v) { _mm_storeu_ps(p, v); }
  static F Set1(float x) { return _mm_set1_ps(x); }
  static F Add(F a, F b) { return _mm_add_ps(a, b); }
  static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
  static F Swap(F a) { return _mm_shuffle_ps(a, a, 0xB1); }
  static F DupRe(F a) { return _mm_shuffle_ps(a, a, 0xA0); }
  static F DupIm(F a) { return _mm_shuffle_ps(a, a, 0xF5); }
  static F Neg(F a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
  // a - b is a + (-b) exactly: the sign flips select subtraction per lane.
  static F AddSub(F a, F b) {
    return _mm_add_ps(a, _mm_xor_ps(b, _mm_setr_ps(-0.0f, 0, -0.0f, 0)));
  }
  static F SubAdd(F a, F b) {
    return _mm_add_ps(a, _mm_xor_ps(b, _mm_setr_ps(0, -0.0f, 0, -0.0f)));
  }
  static F Select(F mask, F a, F b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  }
  static F EvenOdd(F e, F o) {
    return Select(_mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0)), e, o);
  }
  static F FirstFrom(F a, F b) {
    return Select(_mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0)), a, b);
  }
  static F Reverse(F a) { return _mm_shuffle_ps(a, a, 0x4E); }
  static F GatherPairs(const float* t, int64_t first, int64_t stride) {
    const double* d = reinterpret_cast<const double*>(t) + first;
    return _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(d), d + stride));
  }
  static void Small(const float* in, float* out, const KvxFftPlan& plan) {
    kvxFftReference.complexFft(in, out, plan);
  }
  static void Transpose(F* r) {
    const __m128d a = _mm_castps_pd(r[0]), b = _mm_castps_pd(r[1]);
    r[0] = _mm_castpd_ps(_mm_unpacklo_pd(a, b));
    r[1] = _mm_castpd_ps(_mm_unpackhi_pd(a, b));
  }
};

#include "kvxffts_simd.h"

}  // namespace kvx_fft_generic

const KvxFftKernels kvxFftGeneric = {"generic", &kvx_fft_generic::ComplexFft, &kvxRealRecombine};
#else
namespace {
void ReferenceSteps(const float* in, float* out, const KvxFftPlan& plan) {
  kvxBitRevCopy(in, out, plan.k, plan.bitRev);
  kvxCplxFft(out, plan);
}
}  // namespace
const KvxFftKernels kvxFftGeneric = {"generic", &ReferenceSteps, &kvxRealRecombine};
#endif
