// The AVX2 build of the Dsp kernels. This file alone is compiled with -mavx2
// -mfma (contraction stays off: no multiply and add is fused).
#include <immintrin.h>

#include "Kernels.h"

namespace vandrel::dsp_detail::kernels_avx2 {

#include "Kernels_impl.h"

}  // namespace vandrel::dsp_detail::kernels_avx2

namespace vandrel::dsp_detail {
constinit const DspKernels kAvx2Kernels = kernels_avx2::MakeTable("avx2");
}  // namespace vandrel::dsp_detail
