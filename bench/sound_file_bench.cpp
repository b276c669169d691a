// Reading sound files block by block.
//
// (1) Speed: 10 s of 3 channels at 51.2 kHz, as 32-bit float and as 24-bit
// integer WAV, read in records of 65536 samples of every channel, beside
// fread of the same number of raw floats from a file, both from the page
// cache and timed in the same iterations: the counter speed_vs_fread is
// fread's time over the WAV's (1 = as fast as fread).
//
// (2) Memory: 60 s and 600 s of 3 float channels (35 MB and 350 MB) read
// block by block in a child process, whose peak resident memory above what
// it held before opening the file is reported (peak_growth_MB): reading
// blocks holds one block, whatever the file's length, so the two agree.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vandrel/recordings/ChannelWriter.h"
#include "vandrel/recordings/Recording.h"

namespace {

using namespace vandrel::recordings;

constexpr double kRate = 51200;
constexpr int kChannels = 3;
constexpr int64_t kBlock = 65536;

std::filesystem::path FolderPath() {
  return std::filesystem::temp_directory_path() /
         ("vandrel_bench_sound_" + std::to_string(static_cast<long>(getpid())));
}

std::filesystem::path Folder() {
  std::filesystem::create_directories(FolderPath());
  return FolderPath();
}

// Writes Seconds of 3 vibration-like channels, a chunk at a time.
std::string WriteWav(const std::string& Name, double Seconds, TSampleEncoding Encoding,
                     int Channels = kChannels) {
  const std::string file = (Folder() / Name).string();
  if (std::filesystem::exists(file)) return file;
  TWriteOptions o;
  o.Channels = {"x", "y", "z"};
  o.Channels.resize(static_cast<size_t>(Channels));
  o.Units = {"g"};
  o.SampleRate = kRate;
  o.Encoding = Encoding;
  auto writer = TChannelWriter::Create(file, o);
  const auto frames = static_cast<int64_t>(Seconds * kRate);
  std::vector<std::vector<float>> chunk(static_cast<size_t>(Channels), std::vector<float>(kBlock));
  for (int64_t done = 0; done < frames; done += kBlock) {
    const int64_t n = std::min(kBlock, frames - done);
    const float* channels[kChannels];
    for (int k = 0; k < Channels; ++k) {
      for (int64_t i = 0; i < n; ++i)
        chunk[k][i] = static_cast<float>(
            0.7 * std::sin(2 * M_PI * (24.3 * (k + 1)) * static_cast<double>(done + i) / kRate));
      channels[k] = chunk[k].data();
    }
    writer->Write(channels, n);
  }
  writer->Close();
  return file;
}

// The yardstick: as many raw floats as the WAV holds samples.
std::string WriteRaw(const std::string& Name, int64_t Floats) {
  const std::string file = (Folder() / Name).string();
  if (std::filesystem::exists(file)) return file;
  std::vector<float> v(static_cast<size_t>(Floats));
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(std::sin(0.001 * i));
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
  return file;
}

// Reads every record of every channel; answers the samples read.
int64_t ReadBlocks(const std::string& File, std::vector<float>& Out) {
  TOpenOptions options;
  options.BlockLength = kBlock;
  auto r = TRecording::Open(File, options);
  int64_t samples = 0;
  for (int64_t rec = 1; rec <= r->RecordCount(0); ++rec)
    for (int k = 0; k < r->ChannelCount(); ++k) {
      const int64_t n = r->RecordLength(k, rec);
      r->Read(k, rec, Out.data());
      samples += n;
    }
  return samples;
}

int64_t FreadFloats(const std::string& File, std::vector<float>& Out) {
  std::FILE* f = std::fopen(File.c_str(), "rb");
  int64_t samples = 0;
  const size_t chunk = static_cast<size_t>(kBlock * kChannels);
  for (size_t got; (got = std::fread(Out.data(), sizeof(float), chunk, f)) > 0;)
    samples += static_cast<int64_t>(got);
  std::fclose(f);
  return samples;
}

void ReadAgainstFread(benchmark::State& State, TSampleEncoding Encoding, const char* Name,
                      int Channels = kChannels) {
  const int64_t frames = static_cast<int64_t>(10 * kRate);
  const std::string wav = WriteWav(Name, 10, Encoding, Channels);
  const std::string raw = WriteRaw("raw" + std::to_string(Channels) + ".f32", frames * Channels);
  std::vector<float> out(static_cast<size_t>(kBlock * kChannels));
  double wavSeconds = 0, freadSeconds = 0;
  int64_t samples = 0;
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    samples += ReadBlocks(wav, out);
    const auto t1 = std::chrono::steady_clock::now();
    if (FreadFloats(raw, out) != frames * Channels) State.SkipWithError("short raw file");
    const auto t2 = std::chrono::steady_clock::now();
    wavSeconds += std::chrono::duration<double>(t1 - t0).count();
    freadSeconds += std::chrono::duration<double>(t2 - t1).count();
    State.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    benchmark::DoNotOptimize(out.data());
  }
  State.SetItemsProcessed(samples);
  State.counters["speed_vs_fread"] = freadSeconds / wavSeconds;
  State.counters["fread_ms"] = 1e3 * freadSeconds / static_cast<double>(State.iterations());
}

void BM_ReadWavFloat32(benchmark::State& State) {
  ReadAgainstFread(State, TSampleEncoding::Float32, "f32_10s.wav");
}
// One channel: the file's samples are the record's, nothing to take apart.
void BM_ReadWavFloat32Mono(benchmark::State& State) {
  ReadAgainstFread(State, TSampleEncoding::Float32, "f32_mono_10s.wav", 1);
}
void BM_ReadWavInt24(benchmark::State& State) {
  ReadAgainstFread(State, TSampleEncoding::Int24, "i24_10s.wav");
}

long StatusKb(const char* Field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(Field);
  while (std::getline(in, line))
    if (line.compare(0, n, Field) == 0) return std::stol(line.substr(n + 1));
  return -1;
}

// Peak resident memory (kB) a child gains while reading File block by block.
long PeakGrowthKb(const std::string& File) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    std::vector<float> out(static_cast<size_t>(kBlock));
    // Reset the peak to the present (Linux: "5" to clear_refs).
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = StatusKb("VmRSS:");
    ReadBlocks(File, out);
    long growth = StatusKb("VmHWM:") - before;
    if (write(pipeEnds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(pipeEnds[1]);
  long growth = -1;
  if (read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return growth;
}

void BM_PeakMemory(benchmark::State& State) {
  const double seconds = static_cast<double>(State.range(0));
  const std::string name = "f32_" + std::to_string(State.range(0)) + "s.wav";
  const std::string file = WriteWav(name, seconds, TSampleEncoding::Float32);
  long growth = 0;
  for (auto _ : State) growth = PeakGrowthKb(file);
  if (growth < 0) State.SkipWithError("no peak memory measured");
  State.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  State.counters["peak_growth_MB"] = static_cast<double>(growth) / 1024;
  std::filesystem::remove(file);
}

struct TCleanUp {
  ~TCleanUp() {
    std::error_code ec;
    std::filesystem::remove_all(FolderPath(), ec);
  }
} cleanUp;

}  // namespace

BENCHMARK(BM_ReadWavFloat32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWavFloat32Mono)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWavInt24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(60)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);
