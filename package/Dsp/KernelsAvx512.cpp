// The AVX-512 build of the Dsp kernels. This file alone is compiled with
// -mavx512f -mavx2 -mfma (contraction stays off: no multiply and add is fused).
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from _mm512_undefined_pd, which it then
// reports as maybe uninitialised wherever they are inlined (a false alarm).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "Kernels.h"

namespace vandrel::dsp_detail::kernels_avx512 {

#include "Kernels_impl.h"

}  // namespace vandrel::dsp_detail::kernels_avx512

namespace vandrel::dsp_detail {
constinit const DspKernels kAvx512Kernels = kernels_avx512::MakeTable("avx512");
}  // namespace vandrel::dsp_detail
