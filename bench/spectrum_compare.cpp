// The spectrum path beside FFTW, in one process: FFTReal against FFTW's
// single-precision r2c transform (planned with FFTW_MEASURE before timing),
// and the spectrum analysis against C pipelines over FFTW (copy, Hanning
// weights from a table, r2c, magnitudes; and the same with phases by atan2),
// plus each routine the analysis runs, at the counts it runs them with.
// Repetitions are interleaved at random; after the runs a table gives each
// median CPU time (on a shared, loaded machine the wall clock mostly measures
// the waiting) and the ratios. Without FFTW the program builds, runs the package's
// side alone and names what it skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "dsp/kvxos.h"
#include "vandrel/Dsp.h"
#include "vandrel/SignalAnalysis.h"

#ifdef VANDREL_HAVE_FFTW3F
#include <fftw3.h>
#endif

namespace {

constexpr int kSmall = 1 << 16;  // samples
constexpr int kLarge = 1 << 20;

std::vector<float> Noise(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> dist(0.0f, 1.0f);
  std::vector<float> v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

void Items(benchmark::State& state, int64_t n) {
  state.SetItemsProcessed(state.iterations() * n);
}

// Fresh input every iteration: the transform is unnormalised.
void BM_FFTReal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto src = Noise(n + 1, 1);
  std::vector<float> data(src.size());
  for (auto _ : state) {
    std::memcpy(data.data(), src.data(), src.size() * sizeof(float));
    vandrel::FFTReal(data.data(), n / 2, 1);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  Items(state, n);
}

void BM_AnalyzeDataHanning(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vandrel::TSpectrumPoint point(nullptr);
  point.SetLength(n);
  point.SetSampleTime(1.0f);
  const auto src = Noise(n, 2);
  std::memcpy(point.TimeSignal()->Data(), src.data(), n * sizeof(float));
  vandrel::TFFTAnalysis analysis(nullptr);
  analysis.SetMPoint(&point);
  analysis.SetTimeWindow(vandrel::wtHanning);
  for (auto _ : state) {
    analysis.AnalyzeData();
    benchmark::DoNotOptimize(point.Spectrum()->Amplt());
    benchmark::ClobberMemory();
  }
  Items(state, n);
}

// The routines of one analysis run, at the counts it passes (N samples, N/2
// lines).
void BM_WindowSignalHanning(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto src = Noise(n, 3);
  std::vector<float> data(n);
  for (auto _ : state) {
    std::memcpy(data.data(), src.data(), n * sizeof(float));
    vandrel::WindowSignal(vandrel::wtHanning, n, data.data());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  Items(state, n);
}

void BM_AmpltSpectrum(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0)) / 2;
  const auto re0 = Noise(lines, 4), im0 = Noise(lines, 5);
  std::vector<float> re(lines), im(lines);
  for (auto _ : state) {
    std::memcpy(re.data(), re0.data(), lines * sizeof(float));
    std::memcpy(im.data(), im0.data(), lines * sizeof(float));
    vandrel::AmpltSpectrum(lines, re.data(), im.data());
    benchmark::DoNotOptimize(im.data());
    benchmark::ClobberMemory();
  }
  Items(state, lines);
}

// FindMaxA and FindMinA over the samples and over the lines, as a run does.
void BM_FindExtremes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto x = Noise(n, 6);
  float mx = 0.0f, mn = 0.0f;
  for (auto _ : state) {
    vandrel::FindMaxA(n, x.data(), mx);
    vandrel::FindMinA(n, x.data(), mn);
    vandrel::FindMaxA(n / 2, x.data(), mx);
    vandrel::FindMinA(n / 2, x.data(), mn);
    benchmark::DoNotOptimize(mx);
    benchmark::DoNotOptimize(mn);
  }
  Items(state, n);
}

void BM_MeanValue(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto x = Noise(n, 7);
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::MeanValue(n, x.data()));
  Items(state, n);
}

void BM_ArrangeFour1Data(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0)) / 2;
  const auto src = Noise(2 * lines + 1, 8);
  std::vector<float> re(lines), im(lines);
  for (auto _ : state) {
    vandrel::ArrangeFour1Data(lines, src.data(), re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
    benchmark::ClobberMemory();
  }
  Items(state, lines);
}

#ifdef VANDREL_HAVE_FFTW3F
struct FftwReal {
  explicit FftwReal(int n) : in(fftwf_alloc_real(n)), out(fftwf_alloc_complex(n / 2 + 1)) {
    // Planning with FFTW_MEASURE overwrites the arrays: fill them afterwards.
    plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  }
  ~FftwReal() {
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  FftwReal(const FftwReal&) = delete;
  FftwReal& operator=(const FftwReal&) = delete;
  float* in;
  fftwf_complex* out;
  fftwf_plan plan;
};

void BM_FftwR2c(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FftwReal f(n);
  const auto src = Noise(n, 1);
  std::memcpy(f.in, src.data(), n * sizeof(float));
  for (auto _ : state) {
    fftwf_execute(f.plan);
    benchmark::DoNotOptimize(f.out);
    benchmark::ClobberMemory();
  }
  Items(state, n);
}

// What a C program over FFTW does for a Hanning amplitude spectrum: weights
// from a table made once, r2c, scaled magnitudes (and phases by atan2).
template <bool kPhase>
void FftwPipeline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int lines = n / 2;
  FftwReal f(n);
  const auto signal = Noise(n, 2);
  std::vector<float> weight(n), amplt(lines), phase(lines);
  for (int i = 0; i < n; ++i)
    weight[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / n)));
  const float scale = 2.0f * 2.0f / static_cast<float>(n);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) f.in[i] = signal[i] * weight[i];
    fftwf_execute(f.plan);
    for (int k = 0; k < lines; ++k) {
      const float r = f.out[k][0], m = f.out[k][1];
      amplt[k] = std::sqrt(r * r + m * m) * scale;
      if constexpr (kPhase) phase[k] = std::atan2(m, r) * 57.29578f;
    }
    benchmark::DoNotOptimize(amplt.data());
    benchmark::DoNotOptimize(phase.data());
    benchmark::ClobberMemory();
  }
  Items(state, n);
}
void BM_FftwPipelineMagnitude(benchmark::State& state) {
  FftwPipeline<false>(state);
}
void BM_FftwPipelinePhase(benchmark::State& state) {
  FftwPipeline<true>(state);
}
#endif

// Collects every repetition's CPU time per benchmark while printing as usual.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      times_[r.run_name.function_name + "/" + r.run_name.args].push_back(r.GetAdjustedCPUTime() *
                                                                         ToUs(r.time_unit));
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Median in microseconds, 0 when the benchmark did not run.
  double Median(const std::string& fn, int n) const {
    auto it = times_.find(fn + "/" + std::to_string(n));
    if (it == times_.end() || it->second.empty()) return 0.0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
  }

 private:
  static double ToUs(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond:
        return 1e6;
      case benchmark::kMillisecond:
        return 1e3;
      case benchmark::kMicrosecond:
        return 1.0;
      default:
        return 1e-3;
    }
  }
  std::map<std::string, std::vector<double>> times_;
};

void Row(const char* what, double t, double ref, const char* refName) {
  if (t == 0.0) return;
  if (ref > 0.0)
    std::printf("  %-34s %10.1f us   %5.2fx %s\n", what, t, t / ref, refName);
  else
    std::printf("  %-34s %10.1f us\n", what, t);
}

}  // namespace

int main(int argc, char** argv) {
  using benchmark::RegisterBenchmark;
  const auto us = benchmark::kMicrosecond;
  for (int n : {kSmall, kLarge}) {
    RegisterBenchmark("BM_FFTReal", BM_FFTReal)->Arg(n)->Unit(us);
#ifdef VANDREL_HAVE_FFTW3F
    RegisterBenchmark("BM_FftwR2c", BM_FftwR2c)->Arg(n)->Unit(us);
#endif
  }
  RegisterBenchmark("BM_AnalyzeDataHanning", BM_AnalyzeDataHanning)->Arg(kSmall)->Unit(us);
#ifdef VANDREL_HAVE_FFTW3F
  RegisterBenchmark("BM_FftwPipelineMagnitude", BM_FftwPipelineMagnitude)->Arg(kSmall)->Unit(us);
  RegisterBenchmark("BM_FftwPipelinePhase", BM_FftwPipelinePhase)->Arg(kSmall)->Unit(us);
#endif
  RegisterBenchmark("BM_WindowSignalHanning", BM_WindowSignalHanning)->Arg(kSmall)->Unit(us);
  RegisterBenchmark("BM_AmpltSpectrum", BM_AmpltSpectrum)->Arg(kSmall)->Unit(us);
  RegisterBenchmark("BM_FindExtremes", BM_FindExtremes)->Arg(kSmall)->Unit(us);
  RegisterBenchmark("BM_MeanValue", BM_MeanValue)->Arg(kSmall)->Unit(us);
  RegisterBenchmark("BM_ArrangeFour1Data", BM_ArrangeFour1Data)->Arg(kSmall)->Unit(us);

  // Interleaved repetitions by default; the command line may say otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=9",
              shuffle = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {reps.data(), shuffle.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  MedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();

#ifndef VANDREL_HAVE_FFTW3F
  std::printf("skipped: FFTW (fftw3f not found when this program was built): no ratios\n");
#endif
  const double fftw16 = rep.Median("BM_FftwR2c", kSmall), fftw20 = rep.Median("BM_FftwR2c", kLarge);
  const double mag = rep.Median("BM_FftwPipelineMagnitude", kSmall);
  const double phase = rep.Median("BM_FftwPipelinePhase", kSmall);
  std::printf("\nMedians, N = 2^16 samples unless named (Dsp build %s)\n",
              kvxOsBuildName(kvxOsBuild()));
  Row("FFTReal 2^16", rep.Median("BM_FFTReal", kSmall), fftw16, "FFTW r2c");
  Row("FFTReal 2^20", rep.Median("BM_FFTReal", kLarge), fftw20, "FFTW r2c");
  Row("FFTW r2c 2^16", fftw16, 0.0, "");
  Row("FFTW r2c 2^20", fftw20, 0.0, "");
  const double analyze = rep.Median("BM_AnalyzeDataHanning", kSmall);
  Row("AnalyzeData Hanning", analyze, mag, "FFTW pipeline, magnitudes");
  Row("AnalyzeData Hanning", analyze, phase, "FFTW pipeline, atan2 phases");
  Row("FFTW pipeline, magnitudes", mag, 0.0, "");
  Row("FFTW pipeline, atan2 phases", phase, 0.0, "");
  Row("WindowSignal Hanning", rep.Median("BM_WindowSignalHanning", kSmall), 0.0, "");
  Row("AmpltSpectrum (N/2 lines)", rep.Median("BM_AmpltSpectrum", kSmall), 0.0, "");
  Row("FindMaxA+FindMinA (N, N/2)", rep.Median("BM_FindExtremes", kSmall), 0.0, "");
  Row("MeanValue", rep.Median("BM_MeanValue", kSmall), 0.0, "");
  Row("ArrangeFour1Data (N/2 lines)", rep.Median("BM_ArrangeFour1Data", kSmall), 0.0, "");
  return 0;
}
