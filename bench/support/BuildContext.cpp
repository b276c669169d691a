// Linked into every benchmark program: the report's context names the
// processor build that ran (VANDREL_BUILD picks another one), so that timings
// of different builds are never compared unawares.
#include <benchmark/benchmark.h>

#include "dsp/kvxos.h"

namespace {

// Registered before main: benchmark_main reads the context when it reports.
const bool kRegistered = [] {
  benchmark::AddCustomContext("processor_build", kvxOsBuildName(kvxOsBuild()));
  return true;
}();

}  // namespace
