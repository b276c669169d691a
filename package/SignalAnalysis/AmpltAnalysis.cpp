#include "vandrel/SignalAnalysis/AmpltAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "../Dsp/DspCommon.h"
#include "vandrel/Dsp.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {

namespace {

using dsp_detail::IsPowerOfTwo;

// Whether WindowScale's factor is the reciprocal of the window's mean weight,
// and so the correction that a record filling the point needs.
bool CorrectsByMeanWeight(TTimeWindow Window) {
  return Window == wtHanning || Window == wtHamming || Window == wtFlatTop || Window == wtBartlet ||
         Window == wtBlackman;
}

// The sum of the weights WindowSignal gives N samples, as the samples carry
// them (rounded to singles).
double WindowWeightSum(TTimeWindow Window, int32_t N) {
  if (Window < wtHanning || Window > wtExponent) return N;
  auto ones = AllocFloats(static_cast<size_t>(N));
  std::fill(ones.get(), ones.get() + N, 1.0f);
  WindowSignal(Window, N, ones.get());
  double sum = 0;
  for (int32_t i = 0; i < N; ++i) sum += ones[i];
  return sum;
}

// The four-quadrant angle in degrees of each line of the packed transform in
// Buffer (one-based: line 0's real terms in elements 1 and 2, line k's in
// 2k + 1 and 2k + 2). The transform's kernel is exp(+2 pi i jk/N); the angle
// is taken for exp(-2 pi i jk/N), numpy's, whose imaginary part is the
// negated one.
void FourQuadrantPhases(int32_t Lines, const float* Buffer, float* Phase) {
  constexpr double kDegrees = 180 / std::numbers::pi;
  Phase[0] = Buffer[1] < 0 ? 180.0f : 0.0f;
  for (int32_t k = 1; k < Lines; ++k) {
    const double re = Buffer[2 * k + 1], im = -static_cast<double>(Buffer[2 * k + 2]);
    Phase[k] = static_cast<float>(std::atan2(im, re) * kDegrees);
  }
}

}  // namespace

const TClassInfo& TAmpltAnalysis::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TAmpltAnalysis, TAnalysis>("TAmpltAnalysis", {});
  return Info;
}

const TClassInfo& TFFTAnalysis::StaticClassInfo() {
  using C = TFFTAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TAmpltAnalysis>(
      "TFFTAnalysis",
      {
          Property("MPoint", &C::MPoint, &C::SetMPoint),
          EnumProperty("Window", &C::Window, &C::SetTimeWindow, TimeWindowNames(),
                       std::optional(wtRectangular)),
          EnumProperty("SpectrumType", &C::SpectrumType, &C::SetSpectrumType, SpectrumTypeNames(),
                       std::optional(atNormal)),
          EnumProperty("LogType", &C::LogType, &C::SetLogType, LogTypeNames(),
                       std::optional(ltAbsolute)),
          Property("Logarithmic", &C::Logarithmic, &C::SetLogarithmic, std::optional(false)),
          EnumProperty("LogDBSpan", &C::LogDBSpan, &C::SetLogDBSpan, LogDBSpanNames(),
                       std::optional(ls120)),
          // Construction sets DCDump false; the storage default agrees, so a
          // stored true loads as true and an unstored value means false.
          Property("DCDump", &C::DCDump, &C::SetDCDump, std::optional(false)),
          Property("ScaleFactor", &C::ScaleFactor, &C::SetScaleFactor),
          EnumProperty("Averaging", &C::Averaging, &C::SetAveraging, AveragingNames(),
                       std::optional(avNone)),
          Property("ExponentialDecay", &C::ExponentialDecay, &C::SetExpDecay,
                   std::optional<int32_t>(5)),
          // Not stored while off, so that forms without them read as before.
          Property("DCLine", &C::DCLine, &C::SetDCLine, std::optional(false)),
          Property("FourQuadrantPhase", &C::FourQuadrantPhase, &C::SetFourQuadrantPhase,
                   std::optional(false)),
      });
  return Info;
}

TAmpltAnalysis::TAmpltAnalysis(TComponent* AOwner) : TAnalysis(AOwner) {
  SetSpectrumType(atNormal);
  SetDCDump(false);
  SetLogType(ltAbsolute);
  SetLogarithmic(false);
  SetLogDBSpan(ls120);
  SetScaleFactor(1.0f);
  SetTimeWindow(wtRectangular);
  SetAveraging(avNone);
  SetExpDecay(5);
  SetAveragedSpectrum(0);
  SetMPoint(nullptr);
  SetAutoCalculate(true);
}

TAmpltAnalysis::~TAmpltAnalysis() = default;

void TAmpltAnalysis::SetMPoint(TSpectrumPoint* Value) {
  FMPoint = Value;
  FSpectrum = Value != nullptr ? Value->Spectrum() : nullptr;
  FAverage.clear();
  FDirty = true;
}

void TAmpltAnalysis::Notification(TComponent* AComponent, TOperation Operation) {
  TAnalysis::Notification(AComponent, Operation);
  // A destroyed point takes its spectrum with it; runs do nothing until the
  // host assigns another point.
  if (Operation == opRemove && AComponent == FMPoint) {
    FSpectrum = nullptr;
    FAverage.clear();
  }
}

void TAmpltAnalysis::SetTimeWindow(TTimeWindow Value) {
  FWindow = Value;
  FDirty = true;
}

void TAmpltAnalysis::SetSpectrumType(TSpectrumType Value) {
  FSpectrumType = Value;
  FDirty = true;
}

void TAmpltAnalysis::SetDCDump(bool Value) {
  FDCDump = Value;
  FDirty = true;
}

void TAmpltAnalysis::SetLogarithmic(bool Value) {
  FLogarithmic = Value;
  FDirty = true;
}

void TAmpltAnalysis::SetLogType(TLogType Value) {
  FLogType = Value;
  FDirty = true;
}

void TAmpltAnalysis::SetLogDBSpan(TLogDBSpan Value) {
  static constexpr int32_t spans[] = {60, 90, 120, 150};
  FLogDBSpan = Value;
  FDBSpan = (Value >= ls60 && Value <= ls150) ? spans[Value] : 120;
  FDirty = true;
}

void TAmpltAnalysis::SetScaleFactor(float Value) {
  FScaleFactor = Value;
  FDirty = true;
}

void TAmpltAnalysis::SetAveraging(TAveraging Value) {
  FAveraging = Value;
  FDirty = true;
}

void TAmpltAnalysis::SetExpDecay(int32_t Value) {
  FExponentialDecay = Value < 1 ? 1 : Value;
  FDirty = true;
}

void TAmpltAnalysis::SetAveragedSpectrum(uint32_t Value) {
  FAveragedSpectrum = Value;
  // A count set by the host continues from whatever the point's arrays hold.
  FAverage.clear();
  FDirty = true;
}

void TAmpltAnalysis::SetRecordLength(int32_t Value) {
  FRecordLength = Value < 0 ? 0 : Value;
  FDirty = true;
}

void TAmpltAnalysis::SetDCLine(bool Value) {
  FDCLine = Value;
  FDirty = true;
}

void TAmpltAnalysis::SetFourQuadrantPhase(bool Value) {
  FFourQuadrantPhase = Value;
  FDirty = true;
}

void TAmpltAnalysis::AnalyzeData() {
  if (FMPoint == nullptr || !FActive || !FMPoint->Active()) return;
  TTImeSignal& signal = *FMPoint->TimeSignal();
  TSpectrum& spectrum = *FMPoint->Spectrum();
  const int32_t n = signal.Length();
  const int32_t lines = spectrum.Length();
  if (n == 0) return;
  // The transform needs N = 2 L samples with L a power of two; a point of one
  // sample has no lines, and a time signal resized behind the point's back
  // cannot be transformed into its spectrum. Such runs touch nothing.
  if (!IsPowerOfTwo(lines) || n < 2 * lines) return;

  const float* samples = signal.Data();
  // The record's own samples; the rest of the buffer is padding.
  const int32_t own = FRecordLength > 0 ? std::min(FRecordLength, n) : n;
  const float mean = MeanValue(own, samples);
  auto work = AllocFloats(static_cast<size_t>(n) + 5);
  float* buffer = work.get();
  CopyDataAll(own, samples, buffer);
  if (own < n) SetToZero(n - own, buffer + own);
  if (FDCDump) RemoveDC(own, mean, buffer);
  WindowSignal(FWindow, own, buffer);
  PrepareFour1Data(n, buffer, buffer);
  FFTReal(buffer, lines, 1);

  // The window's correction: its own factor for a record that fills the
  // point (and always without RecordLength), else N over the sum of the
  // weights the record's samples carry.
  const bool ownCorrection =
      FRecordLength > 0 &&
      (own < n || (FWindow != wtRectangular && !CorrectsByMeanWeight(FWindow)));
  if ((ownCorrection || FDCLine) && (FWeightSumLength != own || FWeightSumWindow != FWindow)) {
    FWeightSum = WindowWeightSum(FWindow, own);
    FWeightSumLength = own;
    FWeightSumWindow = FWindow;
  }
  const double weights = ownCorrection || FDCLine ? FWeightSum : 0.0;
  const float correction = ownCorrection && weights > 0 ? static_cast<float>(n / weights) : 1.0f;
  auto correct = [&](float* a) {
    if (ownCorrection)
      Scale(lines, correction, a);
    else
      WindowScale(lines, FWindow, a);
  };
  // Line 0 as the window-weighted mean, and the phases by quadrant.
  auto replace = [&](float* a, float* p) {
    if (FFourQuadrantPhase) FourQuadrantPhases(lines, buffer, p);
    if (FDCLine) {
      a[0] = weights > 0 ? static_cast<float>(std::fabs(static_cast<double>(buffer[1])) / weights)
                         : 0.0f;
      if (!FFourQuadrantPhase) p[0] = 0;
    }
  };

  float* amplt = spectrum.Amplt();
  float* phase = spectrum.Phase();
  if (FAveraging == avNone) {
    FAveragedSpectrum = 0;
    FAverage.clear();
    ArrangeFour1Data(lines, buffer, amplt, phase);
    AmpltSpectrum(lines, amplt, phase);
    correct(amplt);
    replace(amplt, phase);
  } else {
    auto newAmplt = AllocFloats(static_cast<size_t>(lines) + 1);
    auto newPhase = AllocFloats(static_cast<size_t>(lines) + 1);
    float* a = newAmplt.get();
    float* p = newPhase.get();
    ArrangeFour1Data(lines, buffer, a, p);
    AmpltSpectrum(lines, a, p);
    correct(a);
    replace(a, p);
    const size_t count = static_cast<size_t>(lines);
    if (FAverage.size() != count) {
      // No unscaled average under way (first run, or the count was set by the
      // host): continue from what the point's arrays hold.
      FAverage.assign(amplt, amplt + count);
    }
    if (FAveragedSpectrum == 0) {
      std::memcpy(FAverage.data(), a, count * sizeof(float));
      std::memcpy(phase, p, count * sizeof(float));
    } else {
      const float w = FAveraging == avInfiniteLinear ? static_cast<float>(FAveragedSpectrum + 1.0)
                                                     : static_cast<float>(FExponentialDecay);
      const double keep = static_cast<double>(w) - 1;
      float* avg = FAverage.data();
      for (size_t i = 0; i < count; ++i) {
        avg[i] = static_cast<float>((keep * avg[i] + a[i]) / w);
        phase[i] = static_cast<float>((keep * phase[i] + p[i]) / w);
      }
    }
    std::memcpy(amplt, FAverage.data(), count * sizeof(float));
    ++FAveragedSpectrum;
  }

  Scale(lines, FScaleFactor, amplt);
  if (FSpectrumType == atRMS) {
    // A constant's RMS is the constant: the mean keeps its value.
    const float dc = amplt[0];
    AmpltToRms(lines, amplt);
    if (FDCLine) amplt[0] = dc;
  } else if (FSpectrumType == atPower) {
    AmpltToPower(lines, amplt);
  }
  work.reset();

  float value = 0;
  FindMaxA(own, samples, value);
  signal.SetMaxValue(value);
  FindMinA(own, samples, value);
  signal.SetMinValue(value);
  FindMaxA(lines, amplt, value);
  spectrum.SetMaxValue(value);
  FindMinA(lines, amplt, value);
  spectrum.SetMinValue(value);

  if (FLogarithmic) {
    if (FAveraging != avNone) return;  // averages stay linear; Dirty stays up
    SpectrumToDB(lines, amplt, static_cast<float>(FDBSpan), spectrum.MaxValue(),
                 static_cast<uint8_t>(FLogType));
    FindMaxA(lines, amplt, value);
    spectrum.SetMaxValue(value);
    FindMinA(lines, amplt, value);
    spectrum.SetMinValue(value);
  }
  FDirty = false;
}

void TAmpltAnalysis::ComplexFFT(int NN, float* Data, int ISign) {
  if (Data == nullptr || !IsPowerOfTwo(NN)) throw EInvalidOp();
  Four1(Data, NN, ISign);
}

void TAmpltAnalysis::RealFFT(int NN, float* Data, int ISign) {
  if (Data == nullptr || !IsPowerOfTwo(NN)) throw EInvalidOp();
  FFTReal(Data, NN, ISign);
}

}  // namespace vandrel
