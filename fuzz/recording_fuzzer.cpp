// Fuzzes one recording format (VANDREL_FUZZ_EXT: ".sgl", ".bin" or ".dat")
// as a host uses it: the file is loaded, every record is played into a
// spectrum point and a spectrum analysis runs on it. The analysis settings
// come from the input's size, so that every window and spectrum type meets
// the records.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/Exceptions.h"

#ifndef VANDREL_FUZZ_EXT
#error "VANDREL_FUZZ_EXT names the format: \".sgl\", \".bin\" or \".dat\""
#endif

using namespace vandrel;

// Large enough for every path of the readers, small enough for many runs a
// second.
constexpr int32_t kMaxSamples = 1 << 16;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietReports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string& file = fuzz::ScratchFile(Data, Size, VANDREL_FUZZ_EXT);
  TSpectrumPoint point(nullptr);
  TFileStoring reader(nullptr);
  TFFTAnalysis analysis(nullptr);
  reader.SetMPoint(&point);
  // As the host program does, bound what a record may declare: a short
  // record plays zero-filled to its count, and the count is the input's.
  reader.SetMaxSamples(kMaxSamples);
  analysis.SetMPoint(&point);
  analysis.SetTimeWindow(static_cast<TTimeWindow>(Size % 7));
  analysis.SetSpectrumType(static_cast<TSpectrumType>(Size / 7 % 6));
  analysis.SetAveraging(static_cast<TAveraging>(Size / 42 % 3));
  analysis.SetLogarithmic(Size / 126 % 2 == 1);
  reader.SetFileName(file);
  reader.LoadFile();
  if (reader.RecordCount() < 0 || reader.RecordCount() > TFileStoring::MaxBlockRecords)
    __builtin_trap();
  for (int32_t k = 0; k <= reader.RecordCount() + 1; ++k) {
    reader.SetInputError(false);
    reader.ProcessRecord(k);
    // A played record fits its count, which the limit bounds; padding to a
    // power of two at most doubles it.
    if (reader.PlayedCount() > 0 &&
        (reader.PlayedCount() > kMaxSamples || point.Length() < reader.PlayedCount() ||
         point.Length() > 2 * kMaxSamples))
      __builtin_trap();
    // A value without a logarithm (a NaN from the file, an all-zero signal
    // on a relative decibel scale) raises the platform's floating-point
    // error out of the analysis, as a host sees it.
    try {
      analysis.AnalyzeData();
    } catch (const Exception&) {
    }
  }
  return 0;
}
