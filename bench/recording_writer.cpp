// Writing recordings: 100 records of 65536 samples as ".sgl" text and as
// ".bin", into the page cache, with the yardstick of a bare std::to_chars
// loop over the same values. Throughput counts the file's bytes.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "vandrel/Storing.h"

namespace {

constexpr int kRecords = 100;
constexpr int kSamples = 65536;

// A vibration-like signal with a little noise, so that the texts have the
// lengths of measured values.
const std::vector<float>& Signal() {
  static const std::vector<float> signal = [] {
    std::vector<float> v(kSamples);
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int j = 0; j < kSamples; ++j) {
      const double t = 2.0 * j / kSamples;
      v[j] =
          static_cast<float>(std::sin(2 * M_PI * 24.3 * t) + 0.3 * std::sin(2 * M_PI * 48.6 * t)) +
          noise(rng);
    }
    return v;
  }();
  return signal;
}

void Write(benchmark::State& State, const char* Extension) {
  const auto dir = std::filesystem::temp_directory_path() / "vandrel_bench_writer";
  std::filesystem::create_directories(dir);
  const std::string name = (dir / (std::string("write") + Extension)).string();
  const std::vector<float>& signal = Signal();
  for (auto _ : State) {
    vandrel::TRecordingWriter writer(name);
    for (int r = 0; r < kRecords; ++r) writer.WriteRecord(signal.data(), kSamples, 2.0f);
    writer.Close();
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(name));
  State.SetBytesProcessed(State.iterations() * bytes);
  State.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  std::filesystem::remove_all(dir);
}

void BM_WriteSgl(benchmark::State& State) {
  Write(State, ".sgl");
}
void BM_WriteBin(benchmark::State& State) {
  Write(State, ".bin");
}

// The yardstick: the shortest texts of the same values, into memory.
void BM_ToCharsLoop(benchmark::State& State) {
  const std::vector<float>& signal = Signal();
  std::vector<char> text(static_cast<size_t>(kSamples) * 16);
  int64_t bytes = 0;
  for (auto _ : State) {
    for (int r = 0; r < kRecords; ++r) {
      char* p = text.data();
      for (float v : signal) {
        p = std::to_chars(p, p + 16, v).ptr;
        *p++ = ';';
      }
      bytes += p - text.data();
      benchmark::DoNotOptimize(text.data());
    }
  }
  State.SetBytesProcessed(bytes);
}

BENCHMARK(BM_WriteSgl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteBin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToCharsLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
