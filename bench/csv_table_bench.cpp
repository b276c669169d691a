// Reading and writing CSV tables: 3 channels x 200000 rows with a time
// column (about 12 MB), as the CSV writer prints them, read from the page
// cache. Throughput counts the file's bytes; "rows" is rows per second.
// bench/loadtxt_compare.py times the reader against numpy.loadtxt on the
// same table, side by side in one Python process.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "vandrel/recordings/ChannelWriter.h"
#include "vandrel/recordings/Recording.h"

namespace {

using vandrel::recordings::TChannelWriter;
using vandrel::recordings::TRecording;
using vandrel::recordings::TWriteOptions;

constexpr int kChannels = 3;
constexpr int kRows = 200000;
constexpr double kRate = 51200;

// Vibration-like signals: three tones in noise per channel.
struct TSignals {
  std::vector<std::vector<float>> Channels;
  TSignals() : Channels(kChannels, std::vector<float>(kRows)) {
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int k = 0; k < kChannels; ++k)
      for (int j = 0; j < kRows; ++j) {
        const double t = j / kRate;
        Channels[k][j] = static_cast<float>(std::sin(2 * std::numbers::pi * (24.3 + k) * t) +
                                            0.3 * std::sin(2 * std::numbers::pi * 48.6 * t) +
                                            0.1 * std::sin(2 * std::numbers::pi * 1571.1 * t)) +
                         noise(rng);
      }
  }
};

const TSignals& Signals() {
  static const TSignals s;
  return s;
}

TWriteOptions Options() {
  TWriteOptions o;
  o.Channels = {"Accel X", "Accel Y", "Accel Z"};
  o.Units = {"g"};
  o.SampleRate = kRate;
  return o;
}

void WriteTable(const std::string& File) {
  auto w = TChannelWriter::Create(File, Options());
  const float* channels[kChannels];
  for (int k = 0; k < kChannels; ++k) channels[k] = Signals().Channels[k].data();
  w->Write(channels, kRows);
  w->Close();
}

// The table, written once per process into the temporary folder.
const std::string& Table() {
  static const std::string file = [] {
    const auto dir = std::filesystem::temp_directory_path() / "vandrel_bench_csv";
    std::filesystem::create_directories(dir);
    const std::string name = (dir / "table.csv").string();
    WriteTable(name);
    return name;
  }();
  return file;
}

void Count(benchmark::State& State, int64_t Bytes) {
  State.SetBytesProcessed(State.iterations() * Bytes);
  State.counters["rows"] = benchmark::Counter(static_cast<double>(State.iterations()) * kRows,
                                              benchmark::Counter::kIsRate);
  State.counters["file_MB"] = static_cast<double>(Bytes) / 1e6;
}

// Open (which parses the whole table) and read every channel as floats.
void BM_ReadCsv(benchmark::State& State) {
  const std::string& file = Table();
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
  std::vector<float> out(kRows);
  bool ok = true;
  for (auto _ : State) {
    const auto r = TRecording::Open(file);
    ok = ok && r->ChannelCount() == kChannels && r->Channel(0).Length == kRows &&
         r->Channel(0).SampleRate == kRate;
    for (int k = 0; k < kChannels; ++k) ok = ok && r->Read(k, 1, out.data()) == 0;
    benchmark::DoNotOptimize(out.data());
  }
  if (!ok) State.SkipWithError("the table did not read back");
  Count(State, bytes);
}

// The yardstick: a plain std::from_chars loop over the same text in memory
// (no file, no header, no checks).
void BM_FromCharsLoop(benchmark::State& State) {
  std::ifstream in(Table(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> out(static_cast<size_t>(kRows) * (kChannels + 1));
  for (auto _ : State) {
    const char* p = text.data() + text.find('\n') + 1;
    const char* const e = text.data() + text.size();
    size_t k = 0;
    while (p < e && k < out.size()) {
      const auto r = std::from_chars(p, e, out[k++]);
      p = r.ptr + 1;
    }
    benchmark::DoNotOptimize(out.data());
  }
  Count(State, static_cast<int64_t>(text.size()));
}

void BM_WriteCsv(benchmark::State& State) {
  const std::string file = Table() + ".written.csv";
  for (auto _ : State) WriteTable(file);
  Count(State, static_cast<int64_t>(std::filesystem::file_size(file)));
  std::filesystem::remove(file);
}

BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FromCharsLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
