#include "vandrel/SignalAnalysis/FIRFilterAnalysis.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "vandrel/Dsp.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {

namespace {

constexpr int32_t kMaxFilterLength = 5000;
constexpr float kMaxStopBandAtt = 150.0f;

float ToSingle(double v) {
  return static_cast<float>(v);
}

// The Nyquist frequency of the rate the filter runs at: Up times the point's
// Length / (2 SampleTime), since an interpolating filter sees the signal at Up
// times its rate. False for a point without a positive Length and
// SampleTime.
bool NyquistOf(const TMeasuringPoint& Point, int32_t Up, double& fN) {
  const int32_t length = Point.Length();
  const float time = Point.SampleTime();
  if (!(length > 0 && time > 0)) return false;
  fN = static_cast<double>(length) * Up / (2.0 * static_cast<double>(time));
  return true;
}

// The clamps keep centre, band and transitions one unit below fN; a signal
// whose whole band is narrower than that (a process value sampled once a
// second or slower) keeps its settings up to fN itself.
double MarginBelow(double fN) {
  return fN > 1 ? 1.0 : 0.0;
}

double RoundHalfEven(double x) {
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return std::round(x);
}

}  // namespace

const TClassInfo& TFIRFilterAnalysis::StaticClassInfo() {
  static const TClassInfo Info =
      MakeClassInfo<TFIRFilterAnalysis, TAnalysis>("TFIRFilterAnalysis", {});
  return Info;
}

const TClassInfo& TFIRAnalysis::StaticClassInfo() {
  using C = TFIRAnalysis;
  // No storage defaults: every setting is written to the form.
  static const TClassInfo Info = MakeClassInfo<C, TFIRFilterAnalysis>(
      "TFIRAnalysis",
      {
          Property("MPoint", &C::MPoint, &C::SetMPoint),
          EnumProperty("FilterType", &C::FilterType, &C::SetFilterType, FilterTypeNames()),
          Property("CenterFrequency", &C::CenterFrequency, &C::SetCenterFrequency),
          Property("TransitionBW1", &C::TransitionBW1, &C::SetTransitionBW1),
          Property("TransitionBW2", &C::TransitionBW2, &C::SetTransitionBW2),
          Property("StopBandAtt", &C::StopBandAtt, &C::SetStopBandAtt),
          Property("Bandwidth", &C::Bandwidth, &C::SetBandwidth),
          Property("FilterLength", &C::FilterLength, &C::SetFilterLength),
          Property("Ripple", &C::Ripple, &C::SetRipple),
          Property("UpSample", &C::UpSample, &C::SetUpSample),
          Property("UpDelay", &C::UpDelay, &C::SetUpDelay),
          Property("DownSample", &C::DownSample, &C::SetDownSample),
          Property("DownDelay", &C::DownDelay, &C::SetDownDelay),
      });
  return Info;
}

TFIRFilterAnalysis::TFIRFilterAnalysis(TComponent* AOwner)
    : TAnalysis(AOwner),
      FOutput(std::make_unique<TTImeSignal>()),
      FTaps(std::make_unique<TTImeSignal>()) {}

TFIRFilterAnalysis::~TFIRFilterAnalysis() {
  // Only the live record ever holds a filter; the spare one is released as
  // soon as it stops being live.
  if (FInitialized) kvxFirFree(&LiveState());
}

void TFIRFilterAnalysis::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
}

void TFIRFilterAnalysis::SetFilterType(TFilterType Value) {
  FFilterType = Value;
  FRequestedType = Value;
  ReInitialize();
}

void TFIRFilterAnalysis::SetCenterFrequency(float Value) {
  if (FMPoint == nullptr) return;
  double fN = 0;
  const bool inRange = NyquistOf(*FMPoint, FUpSample, fN)
                           ? Value >= 0 && Value < static_cast<double>(ToSingle(fN)) + 1.0
                           : Value >= 0;
  FCenterFrequency = inRange ? Value : 0.0f;
  ReInitialize();
}

void TFIRFilterAnalysis::SetBandwidth(float Value) {
  if (FMPoint == nullptr) return;
  double fN = 0;
  const bool inRange = NyquistOf(*FMPoint, FUpSample, fN) ? Value >= 0 && Value < fN : Value >= 0;
  FBandwidth = inRange ? Value : 0.0f;
  ReInitialize();
}

void TFIRFilterAnalysis::SetTransitionBW1(float Value) {
  FTransitionBW1 = Value >= 0 ? Value : 0.0f;
  ReInitialize();
}

void TFIRFilterAnalysis::SetTransitionBW2(float Value) {
  FTransitionBW2 = Value >= 0 ? Value : 0.0f;
  ReInitialize();
}

void TFIRFilterAnalysis::SetFilterLength(int32_t Value) {
  FFilterLength = std::min(Value, kMaxFilterLength);
  ReInitialize();
}

void TFIRFilterAnalysis::SetRipple(float Value) {
  if (!(Value >= 0))
    FRipple = 0.001f;  // negative, or not a number
  else if (Value > 0.99f)
    FRipple = 0.99f;
  else
    FRipple = Value;
  if (FRipple == 0) {
    // The design now lags behind the settings until a usable ripple comes.
    FDirty = true;
    throw EZeroDivide();
  }
  // A ripple that the present attenuation gives already keeps that
  // attenuation: the two convert into each other only up to rounding, and a
  // stored form, which sets StopBandAtt before Ripple, must read back to the
  // attenuation it holds (1 dB, not 1.0000002 dB).
  if (FRipple == ToSingle(std::pow(10.0, -static_cast<double>(FStopBandAtt) / 20.0))) {
    ReInitialize();
    return;
  }
  FStopBandAtt = ToSingle(-20.0 * std::log10(static_cast<double>(FRipple)));
  if (FStopBandAtt > kMaxStopBandAtt) {
    FStopBandAtt = kMaxStopBandAtt;
    FRipple = ToSingle(std::pow(10.0, -7.5));
  }
  ReInitialize();
}

void TFIRFilterAnalysis::SetStopBandAtt(float Value) {
  if (Value > 0) {
    FStopBandAtt = std::min(Value, kMaxStopBandAtt);
    FRipple = ToSingle(std::pow(10.0, -static_cast<double>(FStopBandAtt) / 20.0));
  }
  ReInitialize();
}

void TFIRFilterAnalysis::SetUpSample(int32_t Value) {
  if (Value > 0) FUpSample = Value;
  ReInitialize();
}

void TFIRFilterAnalysis::SetDownSample(int32_t Value) {
  if (Value > 0) FDownSample = Value;
  ReInitialize();
}

void TFIRFilterAnalysis::SetUpDelay(int32_t Value) {
  FUpDelay = Value < FUpSample ? Value : FUpSample - 1;
  ReInitialize();
}

void TFIRFilterAnalysis::SetDownDelay(int32_t Value) {
  FDownDelay = Value < FDownSample ? Value : FDownSample - 1;
  ReInitialize();
}

void TFIRFilterAnalysis::ReInitialize() {
  FDirty = true;
  if (FAutoCalculate) Initialize();
}

void TFIRFilterAnalysis::Initialize() {
  // After a failed design the taps belong to the previous settings; building
  // the engine's filter from them would only restart its delay line.
  if (Design() != drFailed) Init();
}

void TFIRFilterAnalysis::ApplyChanges() {
  Design();
}

TFIRFilterAnalysis::TDesignResult TFIRFilterAnalysis::Design() {
  if (FMPoint == nullptr) return drSkipped;
  double fNx = 0;
  if (!NyquistOf(*FMPoint, FUpSample, fNx)) return drSkipped;
  const int32_t length = FMPoint->Length();

  try {
    const float fN = ToSingle(fNx);
    // A SampleTime near the smallest float leaves no usable frequency scale.
    if (!std::isfinite(fN)) return drFailed;
    const double fn = fN;

    // Everything is worked out on copies and committed at the end, so that a
    // failure half-way leaves the previous design whole.
    float cf = FCenterFrequency;
    float bw = FBandwidth;
    float tb1 = FTransitionBW1;
    float tb2 = FTransitionBW2;
    TFilterType type = FFilterType;

    const double margin = MarginBelow(fn);
    if (cf < 0) cf = 0;
    if (cf > fn - margin) cf = fN;
    if (bw < 0) bw = 0;
    if (bw > fn - margin) bw = ToSingle(fn - margin);
    if (cf - bw / 2.0 < 0) bw = ToSingle(2.0 * cf);
    if (cf + bw / 2.0 > fn) bw = ToSingle(2.0 * (fn - cf));
    if (tb2 < 0) tb2 = 0;
    if (tb2 > fn - margin) tb2 = fN;
    if (tb1 < 0) tb1 = 0;
    if (tb1 > fn - margin) tb1 = fN;

    // One transition band makes a low-pass or high-pass filter; two make the
    // two-band type the caller asked for last, so that a band-stop filter
    // chosen before its widths stays one.
    if (tb1 == 0 && tb2 > 0) type = ftHighPass;
    if (tb2 == 0 && tb1 > 0) type = ftLowPass;
    if (tb1 > 0 && tb2 > 0) type = FRequestedType == ftBandStop ? ftBandStop : ftBandPass;

    const double pl = cf - bw / 2.0;
    const double pu = cf + bw / 2.0;
    float f1 = 0, f2 = 0, f3 = 0, f4 = 0;
    switch (type) {
      case ftLowPass:
        if (fn - pu < tb1) tb1 = ToSingle(fn - pu);
        f1 = ToSingle(pu);
        f2 = ToSingle(pu + tb1);
        break;
      case ftHighPass:
        if (pl < tb2) tb2 = ToSingle(pl);
        f1 = ToSingle(pl - tb2);
        f2 = ToSingle(pl);
        break;
      case ftBandPass:
      case ftBandStop:
        if (pl < tb1) tb1 = ToSingle(pl);
        if (fn - pu < tb2) tb2 = ToSingle(fn - pu);
        f1 = ToSingle(pl - tb1);
        f2 = ToSingle(pl);
        f3 = ToSingle(pu);
        f4 = ToSingle(pu + tb2);
        break;
      default:
        return drFailed;  // an ordinal that names no response
    }

    // The narrower transition band needs the longer filter.
    const double w1 = static_cast<double>(f2) - f1;
    const double w2 = static_cast<double>(f4) - f3;
    int32_t n = 0;
    if (w1 > 0 && (w1 < w2 || w2 == 0))
      n = FIRSize(f1, f2, fN, FRipple);
    else if (w2 > 0 && (w1 >= w2 || w1 == 0))
      n = FIRSize(f3, f4, fN, FRipple);
    n = std::clamp(n, int32_t{1}, kMaxFilterLength);

    const std::unique_ptr<float[]> taps = AllocFloats(static_cast<size_t>(n));
    FIRImpuls(n, f1, f2, f3, f4, fN, FRipple, taps.get(), static_cast<int>(type));
    // Interpolation puts Up - 1 zeros between the samples; taps Up times as
    // large bring the signal back to its level.
    if (FUpSample > 1)
      for (int32_t i = 0; i < n; ++i) taps[i] = ToSingle(static_cast<double>(taps[i]) * FUpSample);

    const double outLength = RoundHalfEven(static_cast<double>(length) * FUpSample / FDownSample);
    if (!(outLength <= std::numeric_limits<int32_t>::max())) return drFailed;
    std::unique_ptr<TTImeSignal> newTaps;
    if (FTaps->Length() != n) {
      newTaps = std::make_unique<TTImeSignal>();
      newTaps->SetLength(n);
    }
    std::unique_ptr<TTImeSignal> newOutput;
    if (FOutput->Length() != static_cast<int32_t>(outLength)) {
      newOutput = std::make_unique<TTImeSignal>();
      newOutput->SetLength(static_cast<int32_t>(outLength));
    }

    // Commit: nothing below can fail.
    if (newTaps) FTaps = std::move(newTaps);
    if (newOutput) FOutput = std::move(newOutput);
    std::copy(taps.get(), taps.get() + n, FTaps->Data());
    FCenterFrequency = cf;
    FBandwidth = bw;
    FTransitionBW1 = tb1;
    FTransitionBW2 = tb2;
    FFilterType = type;
    FFilterLength = n;
    return drDone;
  } catch (const EOutOfMemory&) {
    throw;  // a failed allocation is not a design the settings refuse
  } catch (const std::exception&) {
    return drFailed;
  }
}

void TFIRFilterAnalysis::Init() {
  const int32_t n = FTaps->Length();
  if (n == 0) return;
  const int spareIndex = 1 - FLiveState;
  FirState& spare = FFirStates[spareIndex];
  if (FUpSample == 1 && FDownSample == 1)
    kvxsFirInit(FTaps->Data(), n, nullptr, &spare);
  else
    kvxsFirInitMr(FTaps->Data(), n, nullptr, FUpSample, FUpDelay, FDownSample, FDownDelay, &spare);
  // The engine marks a record that holds a filter with its own address; a
  // refused argument or a failed allocation leaves the spare unmarked.
  if (spare.initMarker != static_cast<void*>(&spare)) return;
  if (FInitialized) kvxFirFree(&LiveState());
  FLiveState = spareIndex;
  FRunUp = FUpSample;
  FRunDown = FDownSample;
  FInitialized = true;
  FDirty = false;
}

void TFIRFilterAnalysis::ProcessData() {
  if (!FInitialized || !FActive || FMPoint == nullptr || !FMPoint->Active()) return;
  TTImeSignal& source = *FMPoint->TimeSignal();
  // The point's Length and its buffer differ while its timing is unset; read
  // only samples that both agree exist.
  const int32_t available = std::min(FMPoint->Length(), source.Length());
  const int32_t iterations = available / FRunDown;
  if (iterations <= 0) return;
  const int64_t produced = static_cast<int64_t>(iterations) * FRunUp;
  if (produced > std::numeric_limits<int32_t>::max()) throw EOutOfMemory();
  // The output was sized by the design for the Length of that time; a point
  // resized since then, or a design whose rounding differs from the engine's
  // count, gets an output of exactly what the engine writes.
  if (FOutput->Length() != produced) FOutput->SetLength(static_cast<int32_t>(produced));

  kvxsbFir(&LiveState(), source.Data(), FOutput->Data(), iterations);

  const int32_t inputLength = FMPoint->Length();
  FMPoint->SetLength(static_cast<int32_t>(produced));
  // A spectrum point rounds the new length up to a power of two. The tail
  // is zero padding at the output's sampling interval, so the span grows
  // with it; keeping the span would move every frequency by Length /
  // produced.
  const int32_t outputLength = FMPoint->Length();
  const float span = FMPoint->SampleTime();
  if (outputLength != produced && span > 0 && inputLength > 0) {
    const double interval = static_cast<double>(span) / inputLength * FRunDown / FRunUp;
    FMPoint->SetSampleTime(static_cast<float>(interval * outputLength));
  }
  TTImeSignal& dest = *FMPoint->TimeSignal();
  const int32_t count = std::min({FMPoint->Length(), FOutput->Length(), dest.Length()});
  CopyDataAll(count, FOutput->Data(), dest.Data());
  // A spectrum point rounds its Length up to a power of two; when that kept
  // the old buffer, the input samples past the output must not survive.
  if (dest.Length() > count) SetToZero(dest.Length() - count, dest.Data() + count);
}

float TFIRFilterAnalysis::ProcessSample(float x) {
  if (!FInitialized || !FActive || FMPoint == nullptr || !FMPoint->Active()) return 0.0f;
  // The engine's one-sample filter serves single-rate filters only.
  if (FRunUp != 1 || FRunDown != 1) return 0.0f;
  return kvxsFir(&LiveState(), x);
}

void TFIRFilterAnalysis::AnalyzeData() {
  ProcessData();
}

}  // namespace vandrel
