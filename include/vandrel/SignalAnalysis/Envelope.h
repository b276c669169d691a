// Envelope analysis (demodulation): band-pass the signal around a structural
// resonance, take its envelope through the analytic signal, and analyse the
// envelope's spectrum. A defect in a rolling bearing strikes the resonance
// once per passing roller; the strikes vanish in the raw spectrum under the
// machine's running components, but their repetition rate and its harmonics
// stand out in the envelope spectrum.
#pragma once

#include <cstdint>
#include <memory>

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/AmpltAnalysis.h"
#include "vandrel/SignalAnalysis/Analysis.h"
#include "vandrel/SignalAnalysis/FIRFilterAnalysis.h"
#include "vandrel/SignalAnalysis/SpectrumFacts.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

class VANDREL_API TEnvelopeAnalysis : public TAnalysis {
  VANDREL_CLASS_INFO()

 public:
  // No band (the envelope of the raw signal), transition width 0 (chosen by
  // the run), 60 dB, wtHanning, no fault frequency, tolerance 3 %; Dirty true.
  explicit TEnvelopeAnalysis(TComponent* AOwner = nullptr);
  ~TEnvelopeAnalysis() override;

  // Either kind of point; not owned, dropped when destroyed. Never modified.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  // The band-pass edges in Hz. A band is used when 0 < BandLow < BandHigh <
  // the Nyquist frequency; otherwise the raw signal is demodulated.
  float BandLow() const { return FBandLow; }
  float BandHigh() const { return FBandHigh; }
  // Width of each transition band in Hz; 0 takes a quarter of the band,
  // at most BandLow.
  float TransitionWidth() const { return FTransitionWidth; }
  // Stop-band attenuation of the band-pass filter in dB (the FIR component's
  // StopBandAtt).
  float StopBandAtt() const { return FStopBandAtt; }
  // Window of the envelope spectrum.
  TTimeWindow Window() const { return FWindow; }
  // The defect frequency whose envelope line Value reports, in Hz; 0 reports
  // the strongest line.
  float FaultFrequency() const { return FFaultFrequency; }
  // Half-width of the search around FaultFrequency in percent (at least one
  // line each way).
  float FaultTolerance() const { return FFaultTolerance; }

  void SetMPoint(TMeasuringPoint* Value);
  // Negative and NaN values are stored as 0.
  void SetBandLow(float Value);
  void SetBandHigh(float Value);
  void SetTransitionWidth(float Value);
  // Values outside 1 .. 150 dB (NaN included) keep the old one.
  void SetStopBandAtt(float Value);
  // A code outside TTimeWindow is stored as wtRectangular.
  void SetTimeWindow(TTimeWindow Value);
  void SetFaultFrequency(float Value);
  void SetFaultTolerance(float Value);

  // One run: copies the point's samples, band-passes them through an owned
  // FIR component (its delay line restarted: every record stands alone) and
  // drops the filter's start-up samples, takes the envelope |x + i H(x)| of
  // the largest power of two of the remaining samples (H through the FFT),
  // and computes the peak amplitude spectrum of the envelope with its mean
  // removed. Nothing happens while inactive, without an active point with a
  // positive SampleTime, with a band whose transition bands leave no room
  // (the filter cannot be designed), or with fewer than 16 samples left
  // after the filter's start-up (Dirty then stays as it was). Raises EOutOfMemory
  // when a buffer cannot be had.
  void AnalyzeData() override;

  // The envelope (time signal) and its spectrum. Owned; never null.
  const TSpectrumPoint* EnvelopePoint() const { return FEnvelopePoint.get(); }
  // What the envelope spectrum holds.
  TSpectrumFacts Describe() const;
  // The envelope line at FaultFrequency (the largest within the tolerance),
  // or the strongest line above 0 Hz without one; 0 before the first run.
  float Value() const { return FValue; }
  // Frequency of the strongest envelope line above 0 Hz.
  float PeakFrequency() const { return FPeakFrequency; }
  // Taps of the last band-pass filter (0 without a band).
  int32_t FilterLength() const { return FFilterLength; }

 private:
  void Changed() { FDirty = true; }
  // Band-passes FBandPoint in place; false when the filter cannot be built.
  bool BandPass(double SampleRate);

  TLink<TMeasuringPoint> FMPoint{this};
  float FBandLow = 0;
  float FBandHigh = 0;
  float FTransitionWidth = 0;
  float FStopBandAtt = 60;
  TTimeWindow FWindow = wtHanning;
  float FFaultFrequency = 0;
  float FFaultTolerance = 3;
  float FValue = 0;
  float FPeakFrequency = 0;
  int32_t FFilterLength = 0;
  // Private to the analysis, not owned through the component tree, so that
  // forms never store them: the band-passed copy, its filter, and the
  // envelope with its spectrum analysis.
  std::unique_ptr<TTimePoint> FBandPoint;
  std::unique_ptr<TFIRFilterAnalysis> FFilter;
  std::unique_ptr<TSpectrumPoint> FEnvelopePoint;
  std::unique_ptr<TAmpltAnalysis> FSpectrum;
};

}  // namespace vandrel
