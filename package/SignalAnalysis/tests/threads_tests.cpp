// Analyses in several threads at once. Each thread owns a measuring station:
// a spectrum point, the generator that fills it, the FIR filter that filters
// it in place, and the spectrum, Welch, envelope, band and scalar analyses of
// the result. Stations share nothing but the package and the engine, so each
// must give, bit for bit, what the same station gives on one thread alone.
// The suite name puts these cases in the ThreadSanitizer run.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <latch>
#include <thread>
#include <vector>

#include "vandrel/SignalAnalysis.h"

namespace vandrel {
namespace {

// What a station is set up with.
struct Station {
  int32_t length;  // samples over one second
  TSignalType signal;
  float sf1, sf2, dc1, dc2;
  // The filter's type follows from the transition widths (in fN / 16); a
  // band-stop filter is asked for once both are set.
  float bw1, bw2;
  bool bandStop;
  TTimeWindow window;
};

// A sine, a chirp and both noise generators (whose engine state is per
// generator), every filter type, three lengths.
const Station kStations[] = {
    {4096, stSine, 50, 0, 0, 0, 1, 0, false, wtHanning},
    {2048, stGaussNoise, 1, 0, 0, 10, 0, 1, false, wtBlackman},
    {4096, stChirp, 20, 900, 0, 0, 1, 1, false, wtFlatTop},
    {1024, stRandomNoise, 1, 0, -10, 10, 1, 1, true, wtHamming},
};
constexpr int kRounds = 3;

void Append(std::vector<float>& out, const float* data, int32_t n) {
  out.insert(out.end(), data, data + n);
}

struct Outcome {
  std::vector<float> values;  // every result of every round, in order
  bool complete = true;       // each stage ran and produced something
};

// Builds a station in the calling thread and runs kRounds blocks through it.
// The generator runs in real time and the spectrum averages, so each round
// also depends on the state the previous ones left.
Outcome RunStation(const Station& s) {
  const float fN = s.length / 2.0f;
  TSpectrumPoint point;
  point.SetLength(s.length);
  point.SetSampleTime(1);

  TSignal gen;
  gen.SetMPoint(&point);
  gen.SetSignalType(s.signal);
  gen.SetSA1(2);
  gen.SetSF1(s.sf1);
  gen.SetSF2(s.sf2);
  gen.SetDC1(s.dc1);
  gen.SetDC2(s.dc2);
  gen.SetRealTime(true);

  TFIRAnalysis filter;
  filter.SetMPoint(&point);
  filter.SetCenterFrequency(fN / 4);
  filter.SetBandwidth(fN / 8);
  filter.SetTransitionBW1(s.bw1 * fN / 16);
  filter.SetTransitionBW2(s.bw2 * fN / 16);
  if (s.bandStop) filter.SetFilterType(ftBandStop);

  TFFTAnalysis spectrum;
  spectrum.SetMPoint(&point);
  spectrum.SetTimeWindow(s.window);
  spectrum.SetAveraging(avInfiniteLinear);
  TWelchAnalysis welch;
  welch.SetMPoint(&point);
  welch.SetSegmentLength(s.length / 8);
  TEnvelopeAnalysis envelope;
  envelope.SetMPoint(&point);
  envelope.SetBandLow(fN / 8);
  envelope.SetBandHigh(fN / 2);
  TBandAnalysis band;
  band.SetSpectrumAnalysis(&spectrum);
  band.SetLowFrequency(10);
  band.SetHighFrequency(fN / 2);
  band.SetIntegration(inOnce);

  TMeanAnalysis mean;
  mean.SetMPoint(&point);
  TStdDevAnalysis dev;
  TRMSAnalysis rms;
  TPEAKAnalysis peak;
  TKurtosisAnalysis kurtosis;
  TSkewnessAnalysis skewness;
  dev.SetMeanAnalysis(&mean);
  rms.SetMeanAnalysis(&mean);
  peak.SetMeanAnalysis(&mean);
  kurtosis.SetMeanAnalysis(&mean);
  skewness.SetMeanAnalysis(&mean);
  TCRESTAnalysis crest;
  crest.SetPeakAnalysis(&peak);
  crest.SetRMSAnalysis(&dev);

  Outcome out;
  for (int round = 0; round < kRounds; ++round) {
    gen.ProcessData();
    filter.ProcessData();
    // The spectrum first: the peak analysis reads the extremes it stores.
    for (TAnalysis* a :
         std::initializer_list<TAnalysis*>{&spectrum, &welch, &envelope, &band, &mean, &dev, &rms,
                                           &peak, &kurtosis, &skewness, &crest})
      a->AnalyzeData();

    Append(out.values, point.TimeSignal()->Data(), point.Length());
    Append(out.values, point.Spectrum()->Amplt(), point.Spectrum()->Length());
    Append(out.values, point.Spectrum()->Phase(), point.Spectrum()->Length());
    Append(out.values, welch.Result()->Amplt(), welch.Result()->Length());
    const TSpectrum& env = *envelope.EnvelopePoint()->Spectrum();
    Append(out.values, env.Amplt(), env.Length());
    for (float v : {envelope.Value(), band.Value(), mean.Value(), dev.Value(), rms.Value(),
                    peak.Value(), kurtosis.Value(), skewness.Value(), crest.Value()})
      out.values.push_back(v);
    out.complete = out.complete && !gen.ParameterError() && filter.Initialized() &&
                   filter.FilterLength() > 1 && welch.Averages() > 0 &&
                   envelope.FilterLength() > 0 && envelope.Value() > 0 && band.Value() > 0 &&
                   dev.Value() > 0 && crest.Value() > 0;
  }
  return out;
}

// Runs every setup in its own thread, all released at once.
std::vector<Outcome> RunConcurrently() {
  constexpr size_t kCount = std::size(kStations);
  std::vector<Outcome> outcomes(kCount);
  std::latch start(kCount);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kCount; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      outcomes[i] = RunStation(kStations[i]);
    });
  for (auto& t : threads) t.join();
  return outcomes;
}

void ExpectSameBits(const Outcome& got, const Outcome& want, size_t station) {
  SCOPED_TRACE(testing::Message() << "station " << station);
  ASSERT_TRUE(want.complete) << "a stage of the station did not run";
  ASSERT_EQ(got.values.size(), want.values.size());
  size_t first = 0;
  while (first < want.values.size() &&
         std::memcmp(&got.values[first], &want.values[first], sizeof(float)) == 0)
    ++first;
  EXPECT_EQ(first, want.values.size()) << "first differing value at " << first;
}

TEST(ThreadsAnalyses, StationsInParallelMatchOneThreadAlone) {
  std::vector<Outcome> want;
  for (const Station& s : kStations) want.push_back(RunStation(s));
  const auto got = RunConcurrently();
  for (size_t i = 0; i < want.size(); ++i) ExpectSameBits(got[i], want[i], i);
}

// The processor builds of both the package's kernels and the engine's are
// chosen on first use. ctest runs every case in a process of its own, so here
// the threads make that first use together; the single-threaded runs come
// after.
TEST(ThreadsAnalyses, FirstUseOfTheKernelsFromSeveralThreadsAtOnce) {
  const auto got = RunConcurrently();
  for (size_t i = 0; i < got.size(); ++i) ExpectSameBits(got[i], RunStation(kStations[i]), i);
}

}  // namespace
}  // namespace vandrel
