// Runs TWelchAnalysis on a signal read from a file of 32-bit floats and
// prints the segment step and the result's lines, one per line, for the
// comparison with scipy.signal.welch (welch_check.py).
//
// welch_probe FILE SAMPLE_RATE SEGMENT OVERLAP WINDOW AVERAGING SCALING DETREND DECAY
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vandrel/SignalAnalysis/Welch.h"

int main(int argc, char** argv) {
  using namespace vandrel;
  if (argc != 10) {
    std::fprintf(stderr,
                 "usage: welch_probe FILE RATE SEGMENT OVERLAP WINDOW AVERAGING SCALING "
                 "DETREND DECAY\n");
    return 1;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) return 2;
  std::vector<float> x;
  float v;
  while (std::fread(&v, sizeof v, 1, f) == 1) x.push_back(v);
  std::fclose(f);
  const double rate = std::atof(argv[2]);

  TTimePoint point;
  point.SetLength(static_cast<int32_t>(x.size()));
  point.SetSampleTime(static_cast<float>(x.size() / rate));
  for (size_t i = 0; i < x.size(); ++i) point.TimeSignal()->Data()[i] = x[i];

  TWelchAnalysis welch;
  welch.SetMPoint(&point);
  welch.SetSegmentLength(std::atoi(argv[3]));
  welch.SetOverlap(static_cast<float>(std::atof(argv[4])));
  welch.SetTimeWindow(static_cast<TTimeWindow>(std::atoi(argv[5])));
  welch.SetAveraging(static_cast<TWelchAveraging>(std::atoi(argv[6])));
  welch.SetScaling(static_cast<TWelchScaling>(std::atoi(argv[7])));
  welch.SetDetrend(std::atoi(argv[8]) != 0);
  welch.SetExponentialDecay(std::atoi(argv[9]));
  welch.AnalyzeData();
  if (welch.Dirty()) return 3;

  const TSpectrum& r = *welch.Result();
  std::printf("step %d\nsegments %u\nrate %.17g\n", welch.SegmentStep(), welch.Averages(),
              point.Length() / static_cast<double>(point.SampleTime()));
  for (int k = 0; k < r.Length(); ++k) std::printf("%.9g\n", r.Amplt()[k]);
  return 0;
}
