// Fuzzes the CSV table reader as a host uses it: the input is opened as a
// ".csv" file twice, once as a table that must carry its own time column
// and once with a sample rate given, and every channel is read whole (as
// float samples and as double values) and in blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/recordings/Recording.h"

using namespace vandrel;
using namespace vandrel::recordings;

// Large enough for every path of the reader, small enough for many runs a
// second.
constexpr int64_t kMaxSamples = 4096;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietReports();
  return 0;
}

static void ReadAll(const std::string& File, double SampleRate, int64_t BlockLength) {
  TOpenOptions options;
  options.MaxSamples = kMaxSamples;
  options.SampleRate = SampleRate;
  options.BlockLength = BlockLength;
  std::unique_ptr<TRecording> r;
  try {
    r = TRecording::Open(File, options);
  } catch (const EInOutError&) {
    return;
  }
  std::vector<float> out;
  std::vector<double> x, re, im;
  for (int k = 0; k < r->ChannelCount(); ++k) {
    const TChannel& c = r->Channel(k);
    // What was opened is a table: at least one row, at most the limit, a
    // usable rate.
    if (c.Length < 1 || c.Length > kMaxSamples || !(c.SampleRate > 0) || c.Name.empty())
      __builtin_trap();
    for (int64_t rec = 1; rec <= r->RecordCount(k); ++rec) {
      out.assign(static_cast<size_t>(r->RecordLength(k, rec)), 0.0f);
      r->Read(k, rec, out.data());
    }
    r->ReadValues(k, x, re, im);
    if (static_cast<int64_t>(re.size()) != c.Length || x.size() != re.size()) __builtin_trap();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string& file = fuzz::ScratchFile(Data, Size, ".csv");
  ReadAll(file, 0, 0);
  ReadAll(file, 1000, static_cast<int64_t>(Size % 5 + 1));
  return 0;
}
