// The signal generator filling blocks of 2^16 samples; items are samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "vandrel/SignalAnalysis.h"

namespace {

using namespace vandrel;

constexpr int32_t kSamples = 1 << 16;

// Attaches the caller's generator to a local point of 2^16 samples and times one ProcessData call
// per iteration. The generator outlives the point, so it is detached again before returning.
void RunBlocks(benchmark::State& state, TSignalGeneration& gen) {
  TSpectrumPoint point;
  point.SetLength(kSamples);
  point.SetSampleTime(1);
  gen.SetMPoint(&point);
  gen.SetRealTime(true);
  for (auto _ : state) {
    gen.ProcessData();
    benchmark::DoNotOptimize(point.TimeSignal()->Data());
  }
  // This is checked after the loop, so the check costs nothing in the timed runs, and a refused
  // setting still marks the result as an error.
  if (gen.ParameterError()) state.SkipWithError("the generator refused its settings");
  state.SetItemsProcessed(state.iterations() * kSamples);
  gen.SetMPoint(nullptr);
}

void BM_SineOne(benchmark::State& state) {
  TSignalGeneration gen;
  gen.SetSF1(50);
  RunBlocks(state, gen);
}
BENCHMARK(BM_SineOne)->Unit(benchmark::kMicrosecond);

void BM_SineThree(benchmark::State& state) {
  TSignalGeneration gen;
  gen.SetSF1(50);
  gen.SetSA2(0.5f);
  gen.SetSF2(120);
  gen.SetSP2(30);
  gen.SetSA3(0.25f);
  gen.SetSF3(333);
  gen.SetSP3(-60);
  gen.SetDC1(0.1f);
  RunBlocks(state, gen);
}
BENCHMARK(BM_SineThree)->Unit(benchmark::kMicrosecond);

void BM_Chirp(benchmark::State& state) {
  TSignalGeneration gen;
  gen.SetSignalType(stChirp);
  gen.SetSF1(10);
  gen.SetSF2(2000);
  RunBlocks(state, gen);
}
BENCHMARK(BM_Chirp)->Unit(benchmark::kMicrosecond);

void BM_GaussNoise(benchmark::State& state) {
  TSignalGeneration gen;
  gen.SetSignalType(stGaussNoise);
  gen.SetDC2(10);
  RunBlocks(state, gen);
}
BENCHMARK(BM_GaussNoise)->Unit(benchmark::kMicrosecond);

// For comparison: the sum of three sines written out per sample, no passes,
// no skipped components.
void BM_SineThreeLiteral(benchmark::State& state) {
  constexpr double kPi = 3.14159265358979323846;
  std::vector<float> out(kSamples);
  const float sa[3] = {1, 0.5f, 0.25f}, sf[3] = {50, 120, 333}, sp[3] = {0, 30, -60};
  const float T = 1, FDV = 1, dc = 0.1f;
  // The sample index is carried across iterations, so each block continues the previous one: the
  // second block's first k is 65536.
  int64_t c = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kSamples; ++i) {
      const double k = static_cast<double>(c + i);
      double x = 0;
      for (int j = 0; j < 3; ++j) {
        // Phase in radians: sf cycles per block of kSamples samples, plus sp degrees. For sf 50 at
        // k = 65536 the first term is 100 pi, which is 50 whole periods.
        const double th =
            kPi * (2.0 * sf[j] * T * k / (static_cast<double>(kSamples) * FDV) + sp[j] / 180.0);
        // The first component assigns and the others add, so x needs no reset per sample.
        x = j == 0 ? sa[j] * std::sin(th) : x + sa[j] * std::sin(th);
      }
      out[i] = static_cast<float>(x + dc);
    }
    c += kSamples;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SineThreeLiteral)->Unit(benchmark::kMicrosecond);

}  // namespace
