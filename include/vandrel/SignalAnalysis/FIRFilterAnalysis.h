// The FIR filter component: designs a Kaiser-window low-pass, high-pass,
// band-pass or band-stop filter from band parameters, filters a measuring
// point's time signal in place through the engine's block filter, and
// optionally resamples it by UpSample / DownSample.
#pragma once

#include <cstdint>
#include <memory>

#include "vandrel/DspEngine.h"
#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/Analysis.h"
#include "vandrel/SignalAnalysis/Types.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

// Frequencies are in cycles per time unit of the point's SampleTime (Hz for
// seconds). The filter runs at UpSample times the point's rate, so its band
// lies within 0 .. fN with fN = UpSample * Length / (2 SampleTime), the
// Nyquist frequency of the interpolated signal (of the point itself when
// UpSample is 1). Set UpSample before the band, which is checked against it.
// An interpolating filter keeps the signal's level: its taps are UpSample
// times those of the plain design, making up for the zeros put between the
// samples.
//
// Every setter but SetMPoint and SetAutoCalculate raises Dirty and, while
// AutoCalculate is true, redesigns the filter and restarts the engine's delay
// line at zero (Initialize). A design that fails (Ripple 0, an output longer
// than 32 bits can count or too large to allocate, an unknown FilterType)
// leaves the previous taps, engine filter and band settings as they were,
// and Dirty up.
//
// The engine's delay line persists between ProcessData calls, so consecutive
// blocks are filtered as one stream; ProcessSample continues the same stream
// sample by sample on a single-rate filter.
class VANDREL_API TFIRFilterAnalysis : public TAnalysis {
  VANDREL_CLASS_INFO()

 public:
  // ftLowPass; CenterFrequency, Bandwidth and both transition widths 0;
  // FilterLength 1; Ripple 0.001 (StopBandAtt 60 dB); no resampling;
  // AutoCalculate true; no point, no taps, no engine state; Dirty false.
  explicit TFIRFilterAnalysis(TComponent* AOwner = nullptr);
  // Releases the engine's filter state, then the taps and output signals.
  ~TFIRFilterAnalysis() override;

  TFilterType FilterType() const { return FFilterType; }
  float CenterFrequency() const { return FCenterFrequency; }
  float TransitionBW1() const { return FTransitionBW1; }
  float TransitionBW2() const { return FTransitionBW2; }
  int32_t FilterLength() const { return FFilterLength; }
  float StopBandAtt() const { return FStopBandAtt; }
  float Ripple() const { return FRipple; }
  int32_t UpSample() const { return FUpSample; }
  int32_t DownSample() const { return FDownSample; }
  int32_t UpDelay() const { return FUpDelay; }
  int32_t DownDelay() const { return FDownDelay; }
  float Bandwidth() const { return FBandwidth; }
  // Either kind of point; not owned. The link is dropped when the point is
  // destroyed.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  bool AutoCalculate() const { return FAutoCalculate; }
  // The designed taps (FilterLength values, tap i for delay i; empty before
  // the first design) and the last filtered block. Owned; never null.
  const TTImeSignal* Taps() const { return FTaps.get(); }
  const TTImeSignal* OutputSignal() const { return FOutput.get(); }
  // True once the engine holds a filter built from the taps.
  bool Initialized() const { return FInitialized; }

  // Stores the link only; no redesign.
  void SetMPoint(TMeasuringPoint* Value);
  void SetAutoCalculate(bool Value) { FAutoCalculate = Value; }
  // Stores the type; a design with a single transition band overrides it
  // (see ApplyChanges).
  void SetFilterType(TFilterType Value);
  // Ignored without a point. Stored when 0 <= Value < fN + 1 (fN of the
  // present UpSample, rounded to 32 bits), else 0 is stored. On a point without a positive Length
  // and SampleTime there is no fN yet: any Value >= 0 is stored and the design clamps it later.
  void SetCenterFrequency(float Value);
  // As SetCenterFrequency, with the range 0 <= Value < fN.
  void SetBandwidth(float Value);
  // Negative (and NaN) widths are stored as 0.
  void SetTransitionBW1(float Value);
  void SetTransitionBW2(float Value);
  // At most 5000; the next design replaces it with its own length.
  void SetFilterLength(int32_t Value);
  // Negative (and NaN) ripples become 0.001, those above 0.99 become 0.99;
  // StopBandAtt follows as -20 log10(Ripple), at most 150 dB (Ripple then
  // 10^-7.5). A Ripple of exactly 0 is stored, StopBandAtt kept, and
  // EZeroDivide raised without a redesign; no filter can be designed for it.
  void SetRipple(float Value);
  // Value > 0: StopBandAtt = min(Value, 150), Ripple = 10^(-StopBandAtt / 20).
  // Other values change nothing but still redesign.
  void SetStopBandAtt(float Value);
  // Values below 1 keep the old factor. The matching delay is not re-checked:
  // a delay the engine refuses is reported by the engine, and the previous
  // filter stays in use.
  void SetUpSample(int32_t Value);
  void SetDownSample(int32_t Value);
  // Values from UpSample (DownSample) up are stored as the factor minus one.
  void SetUpDelay(int32_t Value);
  void SetDownDelay(int32_t Value);

  // Raises Dirty; with AutoCalculate, Initialize.
  void ReInitialize();
  // ApplyChanges, then Init unless the design failed.
  void Initialize();
  // Designs the filter for the point's current Length and SampleTime: clamps
  // the band parameters into 0 .. fN (centre, bandwidth and transitions
  // above fN - 1 are moved to fN where fN exceeds 1 Hz), derives the filter
  // type from the transition widths (one width: low-pass or high-pass; both:
  // band-stop when SetFilterType last asked for it, else band-pass),
  // computes the band edges, FilterLength and the taps, and sizes the output
  // signal. Does nothing without a point with a positive
  // Length and SampleTime. All or nothing: a failure keeps everything.
  void ApplyChanges();
  // Builds the engine's filter from the taps with the current UpSample,
  // UpDelay, DownSample and DownDelay; the delay line starts at zero. Nothing
  // happens before the first design. When the engine refuses (it reports the
  // reason itself), the filter in use stays.
  void Init();

  // Filters the point's whole time signal through the engine's filter and
  // writes the result back, setting the point's Length to the number of
  // samples produced ((Length div down) * up for the factors the engine's
  // filter was built with; SampleTime is kept). Samples a spectrum point's
  // rounded-up length holds beyond them are zeroed. Nothing happens before
  // Init, while this component or the point is inactive, without a point, or
  // when the point holds fewer samples than one decimation step. Raises
  // EOutOfMemory when the output cannot be held; the point is then untouched.
  void ProcessData();
  // Filters one sample on the ProcessData stream and returns the output. 0
  // when ProcessData would do nothing, and for a resampling filter, which has
  // no one-in, one-out step (its delay line is left alone).
  float ProcessSample(float x);
  // The same as ProcessData.
  void AnalyzeData() override;

 private:
  enum TDesignResult { drDone, drSkipped, drFailed };
  TDesignResult Design();
  FirState& LiveState() { return FFirStates[FLiveState]; }

  std::unique_ptr<TTImeSignal> FOutput;
  // Two engine records: a new filter is built in the spare one and takes over
  // only when the engine accepted it, so a refused or failed initialisation
  // leaves the running filter intact. Records stay at their address while
  // initialised (the engine marks them by it); components never move.
  FirState FFirStates[2] = {};
  int FLiveState = 0;
  bool FInitialized = false;
  // FilterType is the type of the last design; the one SetFilterType last
  // stored decides between band-pass and band-stop, whatever designs with a
  // single transition band derived in between.
  TFilterType FFilterType = ftLowPass;
  TFilterType FRequestedType = ftLowPass;
  float FCenterFrequency = 0;
  float FTransitionBW1 = 0;
  float FTransitionBW2 = 0;
  int32_t FFilterLength = 1;
  float FStopBandAtt = 60;
  float FRipple = 0.001f;
  int32_t FUpSample = 1;
  int32_t FDownSample = 1;
  int32_t FUpDelay = 0;
  int32_t FDownDelay = 0;
  float FBandwidth = 0;
  TLink<TMeasuringPoint> FMPoint{this};
  std::unique_ptr<TTImeSignal> FTaps;
  bool FAutoCalculate = true;
  // The factors of the engine's live filter, which decide how many samples a
  // block consumes and produces whatever the properties say meanwhile.
  int32_t FRunUp = 1;
  int32_t FRunDown = 1;
};

// The FIR filter as placed on a form: publishes the settings.
class VANDREL_API TFIRAnalysis : public TFIRFilterAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TFIRAnalysis(TComponent* AOwner = nullptr) : TFIRFilterAnalysis(AOwner) {}
};

}  // namespace vandrel
