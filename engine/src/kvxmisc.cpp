// The table of processor builds. Which one runs is decided by the OS layer
// (kvxOsBuild), so that the engine, the package and a test forcing a build
// all go through one choice.
#include "dsp/kvxos.h"
#include "kvxarith.h"

const KvxKernels* const kvxBuilds[KVXOS_BUILD_COUNT] = {&kvxGenericKernels, &kvxAvx2Kernels,
                                                        &kvxAvx512Kernels};

const KvxKernels& kvxKernels() {
  return *kvxBuilds[kvxOsBuild()];
}
