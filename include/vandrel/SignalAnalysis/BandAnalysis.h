// Band RMS from a spectrum: the RMS of the signal content between two
// frequencies, optionally after integrating acceleration to velocity or
// displacement in the frequency domain. Severity standards grade vibration by
// exactly such a number (velocity RMS from 10 to 1000 Hz, for instance).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/SignalAnalysis/AmpltAnalysis.h"
#include "vandrel/SignalAnalysis/ScalarAnalysis.h"
#include "vandrel/SignalAnalysis/Welch.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

// How often the spectrum is integrated before the band is summed: not at all,
// once (acceleration to velocity, velocity to displacement) or twice
// (acceleration to displacement).
enum TIntegration : int32_t { inNone, inOnce, inTwice };

VANDREL_API const std::vector<std::string>& IntegrationNames();

// A scalar analysis whose Value is the band RMS of a spectrum that another
// analysis computed. It reads that analysis's current result and recomputes
// nothing upstream: run the spectrum first. The source is the Welch analysis
// when one is linked, otherwise the spectrum analysis (whose point's spectrum
// it reads). Links are not owned and are dropped when their target is
// destroyed.
class VANDREL_API TBandAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  // 10 to 1000 Hz, inNone, cut-off 1 Hz, scale 1, no source.
  explicit TBandAnalysis(TComponent* AOwner = nullptr);

  TAmpltAnalysis* SpectrumAnalysis() const { return FSpectrumAnalysis; }
  TWelchAnalysis* WelchAnalysis() const { return FWelchAnalysis; }
  // Band edges in Hz, both included.
  float LowFrequency() const { return FLowFrequency; }
  float HighFrequency() const { return FHighFrequency; }
  TIntegration Integration() const { return FIntegration; }
  // Lines below it are dropped before integrating (Hz).
  float CutOffFrequency() const { return FCutOffFrequency; }
  // Multiplies the integrated signal (1000 turns m into mm).
  float IntegrationScale() const { return FIntegrationScale; }

  void SetSpectrumAnalysis(TAmpltAnalysis* Value);
  void SetWelchAnalysis(TWelchAnalysis* Value);
  // Negative and NaN frequencies are stored as 0. A band whose low edge lies
  // above its high edge is empty (Value 0).
  void SetLowFrequency(float Value);
  void SetHighFrequency(float Value);
  // Codes outside the enumeration are stored as inNone.
  void SetIntegration(TIntegration Value);
  void SetCutOffFrequency(float Value);
  // NaN is stored as 1.
  void SetIntegrationScale(float Value);

  // Value = the band RMS (BandRms of SpectrumFacts.h) of the source's lines,
  // integrated as set. Runs while active, with a source whose result has
  // lines in a linear scale; otherwise Value keeps its content.
  void AnalyzeData() override;

 private:
  TLink<TAmpltAnalysis> FSpectrumAnalysis{this};
  TLink<TWelchAnalysis> FWelchAnalysis{this};
  float FLowFrequency = 10;
  float FHighFrequency = 1000;
  TIntegration FIntegration = inNone;
  float FCutOffFrequency = 1;
  float FIntegrationScale = 1;
  std::vector<float> FLines;  // the integrated copy, kept to avoid reallocating per run
};

}  // namespace vandrel
