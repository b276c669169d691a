// Fuzzes the reader of universal files (data sets 58, text and 58b) as a
// host uses it: the file is opened with a small limit on a data set's
// length, every playable channel's records are read as samples and every
// channel's values at double precision.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/recordings/Recording.h"

using namespace vandrel;

// Large enough for every path of the reader, small enough for many runs a
// second.
constexpr int64_t kMaxSamples = 1 << 12;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietReports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string& file = fuzz::ScratchFile(Data, Size, ".uff");
  recordings::TOpenOptions options;
  options.MaxSamples = kMaxSamples;
  // A universal file's data set is one record whatever the block length.
  options.BlockLength = static_cast<int64_t>(Size % 3) * 100;
  std::unique_ptr<recordings::TRecording> r;
  try {
    r = recordings::TRecording::Open(file, options);
  } catch (const EInOutError&) {
    return 0;
  }
  if (r->ChannelCount() < 1) __builtin_trap();
  std::vector<float> samples;
  std::vector<double> x, re, im;
  for (int k = 0; k < r->ChannelCount(); ++k) {
    const recordings::TChannel& c = r->Channel(k);
    if (c.Length < 1 || r->RecordCount(k) != 1) __builtin_trap();
    if (c.Playable && !(c.SampleRate > 0)) __builtin_trap();
    try {
      if (c.Playable) {
        // Beyond the limit the reader refuses before writing a sample.
        samples.assign(static_cast<size_t>(std::min(r->RecordLength(k, 1), kMaxSamples)), 0.0f);
        const int64_t faults = r->Read(k, 1, samples.data());
        if (faults < 0 || faults > c.Length) __builtin_trap();
      }
      r->ReadValues(k, x, re, im);
      if (re.size() != static_cast<size_t>(c.Length) || x.size() != re.size() ||
          im.size() != (c.Complex ? re.size() : 0))
        __builtin_trap();
    } catch (const EInOutError&) {
      // A data set longer than the limit: listed, not read.
      if (c.Length <= kMaxSamples) __builtin_trap();
    }
  }
  return 0;
}
