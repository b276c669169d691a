// The AVX-512 build of the Dsp kernels. This file alone is compiled with
// -mavx512f -mavx2 -mfma (contraction stays off: no multiply and add is fused).
#include <immintrin.h>

#include "Kernels.h"

namespace vandrel::dsp_detail::kernels_avx512 {

#include "Kernels_impl.h"

}  // namespace vandrel::dsp_detail::kernels_avx512

namespace vandrel::dsp_detail {
constinit const DspKernels kAvx512Kernels = kernels_avx512::MakeTable("avx512");
}  // namespace vandrel::dsp_detail
