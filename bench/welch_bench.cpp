// Welch spectra of long records: segments of 4096 with half overlap under a
// Hanning window, the usual setting for a machine's averaged spectrum.
#include <benchmark/benchmark.h>

#include <random>

#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"

namespace {

void BM_WelchHanning4096Half(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vandrel::TTimePoint point(nullptr);
  point.SetLength(n);
  point.SetSampleTime(n / 4096.0f);
  std::mt19937 gen(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  float* x = point.TimeSignal()->Data();
  for (int i = 0; i < n; ++i) x[i] = noise(gen);
  vandrel::TWelchAnalysis welch(nullptr);
  welch.SetMPoint(&point);
  welch.SetSegmentLength(4096);
  welch.SetOverlap(50);
  welch.SetTimeWindow(vandrel::wtHanning);
  for (auto _ : state) {
    welch.AnalyzeData();
    benchmark::DoNotOptimize(welch.Result());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WelchHanning4096Half)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
