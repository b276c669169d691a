// Reading universal files: one channel of 10^6 single-precision values as
// binary 58b beside std::fread of the same 10^6 raw floats (the yardstick:
// the reader should reach at least half its speed), and text data sets of
// 10^5 and 10^6 values (values per second). Files are read from the page
// cache; each iteration opens the file anew and reads its samples, as a
// host does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "vandrel/recordings/ChannelWriter.h"
#include "vandrel/recordings/Recording.h"

namespace {

constexpr int64_t kValues = 1000000;

std::vector<float> Signal(int64_t N) {
  std::mt19937 rng(58);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  std::vector<float> x(static_cast<size_t>(N));
  for (size_t i = 0; i < x.size(); ++i)
    x[i] =
        static_cast<float>(std::sin(2 * std::numbers::pi * 24.3 * static_cast<double>(i) / 51200)) +
        noise(rng);
  return x;
}

std::string Folder() {
  const auto dir = std::filesystem::temp_directory_path() / "vandrel_bench_uff58";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// A universal file of N values, written once per process.
std::string Uff(int64_t N, bool Binary) {
  const std::string name =
      Folder() + "/" + std::to_string(N) + (Binary ? "_binary" : "_text") + ".uff";
  if (!std::filesystem::exists(name)) {
    vandrel::recordings::TWriteOptions o;
    o.Channels = {"bearing"};
    o.Units = {"m/s^2"};
    o.SampleRate = 51200;
    o.Binary = Binary;
    auto w = vandrel::recordings::TChannelWriter::Create(name, o);
    const std::vector<float> x = Signal(N);
    w->Write(x.data(), N);
    w->Close();
  }
  return name;
}

std::string Raw() {
  const std::string name = Folder() + "/raw.f32";
  if (!std::filesystem::exists(name)) {
    const std::vector<float> x = Signal(kValues);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(x.data(), sizeof(float), x.size(), f);
    std::fclose(f);
  }
  return name;
}

void ReadUff(benchmark::State& State, const std::string& File, int64_t N) {
  bool ok = true;
  for (auto _ : State) {
    auto r = vandrel::recordings::TRecording::Open(File);
    std::vector<float> out(static_cast<size_t>(r->RecordLength(0, 1)));
    ok = ok && static_cast<int64_t>(out.size()) == N && r->Read(0, 1, out.data()) == 0;
    benchmark::DoNotOptimize(out.data());
  }
  if (!ok) State.SkipWithError("read failed");
  State.SetItemsProcessed(State.iterations() * N);
  State.SetBytesProcessed(State.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(File)));
}

void BM_Uff58Binary(benchmark::State& State) {
  ReadUff(State, Uff(kValues, true), kValues);
}

// The yardstick: the raw floats into new memory with one std::fread.
void BM_FreadRawFloats(benchmark::State& State) {
  const std::string name = Raw();
  for (auto _ : State) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    std::vector<float> out(static_cast<size_t>(kValues));
    benchmark::DoNotOptimize(std::fread(out.data(), sizeof(float), out.size(), f));
    std::fclose(f);
    benchmark::DoNotOptimize(out.data());
  }
  State.SetItemsProcessed(State.iterations() * kValues);
  State.SetBytesProcessed(State.iterations() * kValues * 4);
}

void BM_Uff58Text(benchmark::State& State) {
  ReadUff(State, Uff(State.range(0), false), State.range(0));
}

BENCHMARK(BM_Uff58Binary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreadRawFloats)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Uff58Text)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
