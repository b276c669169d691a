// Which build of the Dsp kernels runs. The choice follows the engine's rules
// (the same selection code, the same VANDREL_BUILD), but the package holds its
// own: it must load beside any engine, so it cannot ask the engine's OS layer.
#include <atomic>

#include "Kernels.h"
#include "dsp/kvxos.h"
#include "kvxbuildselect.h"

namespace vandrel::dsp_detail {

const DspKernels* const kKernelBuilds[KVXOS_BUILD_COUNT] = {&kGenericKernels, &kAvx2Kernels,
                                                            &kAvx512Kernels};

namespace {

// Chosen on first use rather than at load time, so that a routine called from
// another unit's static initialiser still finds it.
std::atomic<int>& CurrentBuild() {
  static std::atomic<int> current{kvx_build::Initial()};
  return current;
}

}  // namespace

int KernelBuild() {
  return CurrentBuild().load(std::memory_order_relaxed);
}

const DspKernels& Kernels() {
  return *kKernelBuilds[KernelBuild()];
}

bool ForceKernelBuild(int build) {
  if (!kvx_build::Supported(build)) return false;
  CurrentBuild().store(build, std::memory_order_relaxed);
  return true;
}

}  // namespace vandrel::dsp_detail
