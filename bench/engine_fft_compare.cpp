// The engine's real FFT beside FFTW's single-precision real transform (planned
// with FFTW_MEASURE before timing) and KissFFT's real transform, forward, for
// orders 6 to 20, in one process: for each order the three run one after the
// other, and the repetitions are interleaved at random. After the runs a table
// gives the best CPU time of each and the ratios to FFTW. A library that was not
// found when this program was built is named as skipped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp/kvx.h"
#include "dsp/kvxos.h"

#ifdef VANDREL_HAVE_FFTW3F
#include <fftw3.h>
#endif
#ifdef VANDREL_HAVE_KISSFFT
#include <kiss_fftr.h>
#endif

namespace {

constexpr int kMinOrder = 6;
constexpr int kMaxOrder = 20;

// 64-byte aligned floats, filled with noise.
struct Buffer {
  explicit Buffer(size_t n)
      : p(static_cast<float*>(std::aligned_alloc(64, ((n * 4 + 63) / 64) * 64))) {
    std::mt19937 gen(static_cast<unsigned>(n));
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (size_t i = 0; i < n; ++i) p[i] = dist(gen);
  }
  ~Buffer() { std::free(p); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  float* p;
};

void Items(benchmark::State& state, int order) {
  state.SetItemsProcessed(state.iterations() * (int64_t{1} << order));
}

void BM_Engine(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const size_t n = size_t{1} << order;
  Buffer in(n), out(n);
  kvxsRealFftlNip(nullptr, nullptr, order, KVX_Init);
  for (auto _ : state) {
    kvxsRealFftlNip(in.p, out.p, order, KVX_Forw | KVX_OutRCPerm);
    benchmark::DoNotOptimize(out.p);
    benchmark::ClobberMemory();
  }
  Items(state, order);
}

#ifdef VANDREL_HAVE_FFTW3F
void BM_Fftw(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const size_t n = size_t{1} << order;
  float* in = fftwf_alloc_real(n);
  fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
  // Planning with FFTW_MEASURE overwrites the arrays: fill them afterwards.
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_MEASURE);
  Buffer noise(n);
  for (size_t i = 0; i < n; ++i) in[i] = noise.p[i];
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
  Items(state, order);
}
#endif

#ifdef VANDREL_HAVE_KISSFFT
void BM_Kiss(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const size_t n = size_t{1} << order;
  kiss_fftr_cfg cfg = kiss_fftr_alloc(static_cast<int>(n), 0, nullptr, nullptr);
  Buffer in(n);
  std::vector<kiss_fft_cpx> out(n / 2 + 1);
  for (auto _ : state) {
    kiss_fftr(cfg, in.p, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  kiss_fftr_free(cfg);
  Items(state, order);
}
#endif

// Keeps the best CPU time per benchmark name while printing as usual: on a
// shared machine the time a run spends descheduled says nothing about it.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const double ns = r.GetAdjustedCPUTime() * ToNs(r.time_unit);
      auto it = best_.find(r.run_name.function_name + "/" + r.run_name.args);
      if (it == best_.end() || ns < it->second)
        best_[r.run_name.function_name + "/" + r.run_name.args] = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Best(const std::string& fn, int order) const {
    auto it = best_.find(fn + "/" + std::to_string(order));
    return it == best_.end() ? 0.0 : it->second;
  }

 private:
  static double ToNs(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1.0;
    }
  }
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int order = kMinOrder; order <= kMaxOrder; ++order) {
    benchmark::RegisterBenchmark("BM_Engine", BM_Engine)->Arg(order);
#ifdef VANDREL_HAVE_FFTW3F
    benchmark::RegisterBenchmark("BM_Fftw", BM_Fftw)->Arg(order);
#endif
#ifdef VANDREL_HAVE_KISSFFT
    benchmark::RegisterBenchmark("BM_Kiss", BM_Kiss)->Arg(order);
#endif
  }
  // Interleaved repetitions by default; the command line may say otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=5",
              shuffle = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {reps.data(), shuffle.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");

#ifndef VANDREL_HAVE_FFTW3F
  std::printf("skipped: FFTW (fftw3f not found when this program was built)\n");
#endif
#ifndef VANDREL_HAVE_KISSFFT
  std::printf("skipped: KissFFT (kissfft-float not found when this program was built)\n");
#endif
  std::printf("\nReal FFT, forward, best CPU time in ns (build %s)\n",
              kvxOsBuildName(kvxOsBuild()));
  std::printf("%5s %12s %12s %12s %10s %10s\n", "order", "engine", "fftw", "kissfft", "eng/fftw",
              "eng/kiss");
  for (int order = kMinOrder; order <= kMaxOrder; ++order) {
    const double e = reporter.Best("BM_Engine", order), f = reporter.Best("BM_Fftw", order),
                 k = reporter.Best("BM_Kiss", order);
    if (e == 0.0) continue;
    auto cell = [](double v) {
      return v > 0.0 ? std::to_string(static_cast<long long>(v + 0.5)) : std::string("-");
    };
    auto ratio = [&](double v) {
      char buf[32];
      if (v > 0.0)
        std::snprintf(buf, sizeof buf, "%.2fx", e / v);
      else
        std::snprintf(buf, sizeof buf, "-");
      return std::string(buf);
    };
    std::printf("%5d %12s %12s %12s %10s %10s\n", order, cell(e).c_str(), cell(f).c_str(),
                cell(k).c_str(), ratio(f).c_str(), ratio(k).c_str());
  }
  return 0;
}
