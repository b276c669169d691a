// The generic build of the Dsp kernels: the baseline instruction set only.

#include <immintrin.h>

#include "Kernels.h"

namespace vandrel::dsp_detail::kernels_generic {

#include "Kernels_impl.h"

}  // namespace vandrel::dsp_detail::kernels_generic

namespace vandrel::dsp_detail {
constinit const DspKernels kGenericKernels = kernels_generic::MakeTable("generic");
}  // namespace vandrel::dsp_detail
