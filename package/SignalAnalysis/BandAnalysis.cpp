/*
 * Computes an RMS over a frequency band from the spectrum lines of a Welch analysis, or of an
 * amplitude analysis's point when no Welch analysis is set. The lines are copied into FLines and
 * optionally integrated there before BandRms reads them. The result goes to FValue. The setters
 * clamp frequencies to non-negative values, map unknown integration modes to inNone and a NaN
 * scale to 1. None of them marks the analysis dirty.
 */
#include "vandrel/SignalAnalysis/BandAnalysis.h"

#include <cmath>

namespace vandrel {

namespace {

// NaN fails the comparison and so becomes 0, like any negative value.
float NonNegative(float Value) {
  return Value >= 0 ? Value : 0.0f;
}

}  // namespace

const std::vector<std::string>& IntegrationNames() {
  static const std::vector<std::string> Names = {"inNone", "inOnce", "inTwice"};
  return Names;
}

const TClassInfo& TBandAnalysis::StaticClassInfo() {
  using C = TBandAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TSValueAnalysis>(
      "TBandAnalysis",
      {
          Property("SpectrumAnalysis", &C::SpectrumAnalysis, &C::SetSpectrumAnalysis),
          Property("WelchAnalysis", &C::WelchAnalysis, &C::SetWelchAnalysis),
          Property("LowFrequency", &C::LowFrequency, &C::SetLowFrequency, std::optional(10.0f)),
          Property("HighFrequency", &C::HighFrequency, &C::SetHighFrequency,
                   std::optional(1000.0f)),
          EnumProperty("Integration", &C::Integration, &C::SetIntegration, IntegrationNames(),
                       std::optional(inNone)),
          Property("CutOffFrequency", &C::CutOffFrequency, &C::SetCutOffFrequency,
                   std::optional(1.0f)),
          Property("IntegrationScale", &C::IntegrationScale, &C::SetIntegrationScale,
                   std::optional(1.0f)),
      });
  return Info;
}

TBandAnalysis::TBandAnalysis(TComponent* AOwner) : TSValueAnalysis(AOwner) {}

void TBandAnalysis::SetSpectrumAnalysis(TAmpltAnalysis* Value) {
  FSpectrumAnalysis = Value;
}

void TBandAnalysis::SetWelchAnalysis(TWelchAnalysis* Value) {
  FWelchAnalysis = Value;
}

void TBandAnalysis::SetLowFrequency(float Value) {
  FLowFrequency = NonNegative(Value);
}
void TBandAnalysis::SetHighFrequency(float Value) {
  FHighFrequency = NonNegative(Value);
}
void TBandAnalysis::SetCutOffFrequency(float Value) {
  FCutOffFrequency = NonNegative(Value);
}

void TBandAnalysis::SetIntegration(TIntegration Value) {
  // A value outside the three named modes falls back to inNone.
  FIntegration = Value >= inNone && Value <= inTwice ? Value : inNone;
}

void TBandAnalysis::SetIntegrationScale(float Value) {
  // Only NaN is replaced; negative or infinite scales pass through unchanged.
  FIntegrationScale = std::isnan(Value) ? 1.0f : Value;
}

void TBandAnalysis::AnalyzeData() {
  if (!FActive) return;
  TSpectrumFacts facts;
  const float* lines = nullptr;
  int32_t count = 0;
  // The Welch source wins when both are set; its count stays 0 until it has at least one average,
  // so the run ends before touching FValue.
  if (FWelchAnalysis != nullptr) {
    facts = FWelchAnalysis->Describe();
    lines = FWelchAnalysis->Result()->Amplt();
    count = FWelchAnalysis->Averages() > 0 ? FWelchAnalysis->Result()->Length() : 0;
  } else if (FSpectrumAnalysis != nullptr && FSpectrumAnalysis->MPoint() != nullptr) {
    facts = DescribeSpectrum(*FSpectrumAnalysis);
    lines = FSpectrumAnalysis->MPoint()->Spectrum()->Amplt();
    count = FSpectrumAnalysis->MPoint()->Spectrum()->Length();
  }
  // With no source, no lines, decibel lines, or a line spacing that is zero, negative or NaN,
  // FValue keeps its last value.
  if (lines == nullptr || count <= 0 || facts.Decibel || !(facts.LineSpacing > 0)) return;
  // Working on a copy leaves the source analysis's spectrum unscaled and unintegrated.
  FLines.assign(lines, lines + count);
  // Integration is skipped only when it would change nothing: no integration and a unit scale.
  if (FIntegration != inNone || FIntegrationScale != 1)
    IntegrateSpectrum(facts, FLines.data(), count, FIntegration, FCutOffFrequency,
                      FIntegrationScale);
  FValue = static_cast<float>(BandRms(facts, FLines.data(), count, FLowFrequency, FHighFrequency));
}

}  // namespace vandrel
