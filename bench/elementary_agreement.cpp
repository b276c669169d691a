// How often the package's exponential and decimal logarithm, rounded to 32
// bits as the routines store them, differ from the C library's: agreement
// rates reported as counters, a measurement rather than a bound.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "../package/Dsp/Kernels.h"

namespace {

const vandrel::dsp_detail::DspKernels& K() {
  return vandrel::dsp_detail::Kernels();
}

// The exponent -ln(100) i / (n - 1) of the exponential window's sample i.
constexpr double kWindowRate = -0x1.26bb1bbb55515p+2;

// Exponents of the exponential window, uniform over its range.
void BM_ExponentialAgainstCLibrary(benchmark::State& state) {
  const auto count = static_cast<int64_t>(state.range(0));
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> window(kWindowRate, 0.0);
  std::vector<double> x(static_cast<size_t>(count)), y(x.size());
  for (auto& v : x) v = window(gen);
  for (auto _ : state) {
    K().exponentials(count, x.data(), y.data());
    benchmark::DoNotOptimize(y.data());
  }
  int64_t doubleDiffer = 0, floatDiffer = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double c = std::exp(x[i]);
    doubleDiffer += y[i] != c;
    floatDiffer += static_cast<float>(y[i]) != static_cast<float>(c);
  }
  state.counters["double_differs"] = static_cast<double>(doubleDiffer) / count;
  state.counters["float_differs"] = static_cast<double>(floatDiffer) / count;
  state.SetItemsProcessed(state.iterations() * count);
}

// A float spectrum line over a float reference, and the dB level that the
// spectrum's decibel conversion makes of it.
void BM_DecimalLogarithmAgainstCLibrary(benchmark::State& state) {
  const auto count = static_cast<int64_t>(state.range(0));
  std::mt19937_64 gen(6);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<double> x(static_cast<size_t>(count)), y(x.size());
  for (auto& v : x) v = static_cast<double>(unit(gen)) / 0.75f;
  for (auto _ : state) {
    K().logarithms10(count, x.data(), y.data());
    benchmark::DoNotOptimize(y.data());
  }
  int64_t doubleDiffer = 0, levelDiffer = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double c = std::log10(x[i]);
    doubleDiffer += y[i] != c;
    const float ours = static_cast<float>(20.0 * static_cast<double>(static_cast<float>(y[i])));
    const float theirs = static_cast<float>(20.0 * static_cast<double>(static_cast<float>(c)));
    levelDiffer += ours != theirs;
  }
  state.counters["double_differs"] = static_cast<double>(doubleDiffer) / count;
  state.counters["db_level_differs"] = static_cast<double>(levelDiffer) / count;
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_ExponentialAgainstCLibrary)->Arg(4'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimalLogarithmAgainstCLibrary)->Arg(4'000'000)->Unit(benchmark::kMillisecond);
