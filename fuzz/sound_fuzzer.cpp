// Fuzzes the sound-file reader as a host uses it: the input is opened as a
// ".wav" (libsndfile knows a file by its contents, so every format it reads
// is met), and every record of every channel is read with a short block and
// a small limit, then one channel whole. The block length comes from the
// input's size, so that records meet the file's frames at every offset.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/recordings/Recording.h"

using namespace vandrel;
using namespace vandrel::recordings;

// Large enough for every path of the reader, small enough for many runs a
// second.
constexpr int64_t kMaxSamples = 1 << 16;
// Samples read per input at most: a compressed file may hold many records.
constexpr int64_t kMaxWork = 1 << 18;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietReports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string& file = fuzz::ScratchFile(Data, Size, ".wav");
  TOpenOptions options;
  options.BlockLength = 1 + static_cast<int64_t>(Size % 97);
  options.MaxSamples = kMaxSamples;
  std::unique_ptr<TRecording> recording;
  try {
    recording = TRecording::Open(file, options);
  } catch (const EInOutError&) {
    return 0;
  }
  if (recording->ChannelCount() < 1) __builtin_trap();
  int64_t work = 0;
  std::vector<float> out;
  try {
    for (int64_t r = 1; work < kMaxWork; ++r) {
      bool any = false;
      for (int k = 0; k < recording->ChannelCount() && work < kMaxWork; ++k) {
        if (r > recording->RecordCount(k)) continue;
        any = true;
        const int64_t n = recording->RecordLength(k, r);
        if (n < 1 || n > options.BlockLength) __builtin_trap();
        out.assign(static_cast<size_t>(n), 0.0f);
        const int64_t faults = recording->Read(k, r, out.data());
        if (faults < 0 || faults > n) __builtin_trap();
        work += n;
      }
      if (!any) break;
    }
  } catch (const EInOutError&) {
  }
  // One channel whole, as a host asks for a channel's values.
  try {
    std::vector<double> x, re, im;
    recording->ReadValues(0, x, re, im);
    if (re.size() != static_cast<size_t>(recording->Channel(0).Length)) __builtin_trap();
  } catch (const EInOutError&) {
  }
  return 0;
}
