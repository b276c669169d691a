// The autocorrelation analysis (quadratic) and the scalar chain (one pass over
// the samples per mean, deviation and RMS analysis; peak and crest read no
// samples), each as a host runs them.
#include <benchmark/benchmark.h>

#include <random>

#include "vandrel/Dsp.h"
#include "vandrel/SignalAnalysis.h"

namespace {

void FillNoise(vandrel::TTimePoint& point, int n) {
  point.SetLength(n);
  point.SetSampleTime(1.0f);
  float* data = point.TimeSignal()->Data();
  std::mt19937 gen(7);
  std::normal_distribution<float> noise(0.5f, 1.0f);
  for (int i = 0; i < n; ++i) data[i] = noise(gen);
}

// 2 N^2 products per run, reported as a rate.
void BM_AutoCorrAnalysis(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vandrel::TTimePoint point(nullptr);
  FillNoise(point, n);
  vandrel::TAutoCorrAnalysis analysis(nullptr);
  analysis.SetMPoint(&point);
  for (auto _ : state) {
    analysis.AnalyzeData();
    benchmark::DoNotOptimize(analysis.ResultSignal()->Data());
  }
  state.counters["products/s"] = benchmark::Counter(
      2.0 * n * n * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoCorrAnalysis)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

// The bare routine into a cleared buffer: what the analysis adds is sizing
// and clearing its result and scanning its range.
void BM_AutoCorrelation2(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vandrel::TTimePoint point(nullptr);
  FillNoise(point, n);
  vandrel::TTImeSignal result;
  result.SetLength(2 * n);
  for (auto _ : state) {
    vandrel::SetToZero(2 * n, result.Data());
    vandrel::AutoCorrelation2(n, point.TimeSignal()->Data(), result.Data());
    benchmark::DoNotOptimize(result.Data());
  }
  state.counters["products/s"] = benchmark::Counter(
      2.0 * n * n * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoCorrelation2)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

struct Chain {
  explicit Chain(int n) {
    FillNoise(point, n);
    extremes.SetMPoint(&point);
    extremes.AnalyzeData();  // the extremes the peak analysis reads
    mean.SetMPoint(&point);
    dev.SetMeanAnalysis(&mean);
    rms.SetMeanAnalysis(&mean);
    peak.SetMeanAnalysis(&mean);
    crest.SetPeakAnalysis(&peak);
    crest.SetRMSAnalysis(&dev);
  }
  vandrel::TTimePoint point{nullptr};
  vandrel::TTimeAnalysis extremes{nullptr};
  vandrel::TMeanAnalysis mean{nullptr};
  vandrel::TStdDevAnalysis dev{nullptr};
  vandrel::TRMSAnalysis rms{nullptr};
  vandrel::TPEAKAnalysis peak{nullptr};
  vandrel::TCRESTAnalysis crest{nullptr};
};

// Mean, deviation, RMS, peak and crest in chain order: three passes over
// the samples, counted as bytes read.
void BM_ScalarChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Chain c(n);
  for (auto _ : state) {
    c.mean.AnalyzeData();
    c.dev.AnalyzeData();
    c.rms.AnalyzeData();
    c.peak.AnalyzeData();
    c.crest.AnalyzeData();
    benchmark::DoNotOptimize(c.crest.Value());
  }
  state.SetBytesProcessed(state.iterations() * 3 * static_cast<int64_t>(n) * 4);
}
BENCHMARK(BM_ScalarChain)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// One analysis of the chain at a time: 0 mean, 1 deviation, 2 RMS; one pass each.
void BM_ScalarAnalysis(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Chain c(n);
  c.mean.AnalyzeData();
  vandrel::TAnalysis* analyses[] = {&c.mean, &c.dev, &c.rms};
  vandrel::TSValueAnalysis* values[] = {&c.mean, &c.dev, &c.rms};
  const int which = static_cast<int>(state.range(1));
  state.SetLabel(which == 0 ? "mean" : which == 1 ? "std" : "rms");
  for (auto _ : state) {
    analyses[which]->AnalyzeData();
    benchmark::DoNotOptimize(values[which]->Value());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * 4);
}
BENCHMARK(BM_ScalarAnalysis)
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Args({1 << 20, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
