// The FIR filter component's ProcessData beside the engine's block filter
// alone on the same taps and data: 372 taps over 2^20 samples, single-rate and
// resampled by 3/2. The difference is what the component adds (re-timing the
// point and copying the block back). Items are input samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "vandrel/Dsp.h"
#include "vandrel/SignalAnalysis.h"

namespace {

using namespace vandrel;

constexpr int32_t kSamples = 1 << 20;

std::vector<float> Noise(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

// A low-pass of 372 taps for a point of 2^20 samples over 1 s (fN = 2^19):
// the same relative band as 125 / 135 Hz on 1024 samples.
void DesignFilter(TFIRFilterAnalysis& filter, TTimePoint& point, int32_t up, int32_t down) {
  point.SetLength(kSamples);
  point.SetSampleTime(1.0f);
  filter.SetMPoint(&point);
  filter.SetCenterFrequency(102400);
  filter.SetBandwidth(51200);
  filter.SetTransitionBW1(10240);
  filter.SetUpSample(up);
  filter.SetDownSample(down);
}

void BM_ComponentSingleRate(benchmark::State& state) {
  TTimePoint point(nullptr);
  TFIRFilterAnalysis filter(nullptr);
  DesignFilter(filter, point, 1, 1);
  if (filter.FilterLength() != 372) state.SkipWithError("unexpected filter length");
  const auto x = Noise(kSamples, 2);
  std::copy(x.begin(), x.end(), point.TimeSignal()->Data());
  for (auto _ : state) {
    // The block is filtered in place, so each run filters the last result;
    // the low-pass keeps its level, and the work per run is the same.
    filter.ProcessData();
    benchmark::DoNotOptimize(point.TimeSignal()->Data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ComponentSingleRate)->Unit(benchmark::kMillisecond);

void BM_EngineSingleRate(benchmark::State& state) {
  TTimePoint point(nullptr);
  TFIRFilterAnalysis filter(nullptr);
  DesignFilter(filter, point, 1, 1);
  const float* taps = filter.Taps()->Data();
  const auto x = Noise(kSamples, 2);
  std::vector<float> y(kSamples);
  FirState fir{};
  kvxsFirInit(taps, filter.Taps()->Length(), nullptr, &fir);
  for (auto _ : state) {
    kvxsbFir(&fir, x.data(), y.data(), kSamples);
    benchmark::DoNotOptimize(y.data());
  }
  kvxFirFree(&fir);
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_EngineSingleRate)->Unit(benchmark::kMillisecond);

void BM_ComponentResample3To2(benchmark::State& state) {
  TTimePoint point(nullptr);
  TFIRFilterAnalysis filter(nullptr);
  DesignFilter(filter, point, 3, 2);
  if (filter.FilterLength() != 372) state.SkipWithError("unexpected filter length");
  const auto x = Noise(kSamples, 2);
  for (auto _ : state) {
    // Each run turns 2^20 samples into 1.5 * 2^20; give the next run its
    // 2^20 inputs back outside the measurement. The point's reallocation to
    // the new length inside ProcessData is part of what the component costs.
    state.PauseTiming();
    point.SetLength(kSamples);
    std::copy(x.begin(), x.end(), point.TimeSignal()->Data());
    state.ResumeTiming();
    filter.ProcessData();
    benchmark::DoNotOptimize(point.TimeSignal()->Data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ComponentResample3To2)->Unit(benchmark::kMillisecond);

void BM_EngineResample3To2(benchmark::State& state) {
  TTimePoint point(nullptr);
  TFIRFilterAnalysis filter(nullptr);
  DesignFilter(filter, point, 3, 2);
  const auto x = Noise(kSamples, 2);
  std::vector<float> y(kSamples / 2 * 3);
  FirState fir{};
  kvxsFirInitMr(filter.Taps()->Data(), filter.Taps()->Length(), nullptr, 3, 0, 2, 0, &fir);
  for (auto _ : state) {
    kvxsbFir(&fir, x.data(), y.data(), kSamples / 2);
    benchmark::DoNotOptimize(y.data());
  }
  kvxFirFree(&fir);
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_EngineResample3To2)->Unit(benchmark::kMillisecond);

// What ProcessData spends beside the engine when resampling: the point's own
// reallocation to the new length (zero-filled) and the copy back.
void BM_PointResizeAndCopy3To2(benchmark::State& state) {
  TTimePoint point(nullptr);
  point.SetSampleTime(1.0f);
  const auto y = Noise(kSamples / 2 * 3, 3);
  for (auto _ : state) {
    state.PauseTiming();
    point.SetLength(kSamples);
    state.ResumeTiming();
    point.SetLength(static_cast<int32_t>(y.size()));
    CopyDataAll(static_cast<int>(y.size()), y.data(), point.TimeSignal()->Data());
    benchmark::DoNotOptimize(point.TimeSignal()->Data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_PointResizeAndCopy3To2)->Unit(benchmark::kMillisecond);

}  // namespace
