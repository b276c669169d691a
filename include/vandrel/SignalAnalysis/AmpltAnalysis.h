// The spectrum analysis: turns a spectrum point's time signal into its
// amplitude and phase spectrum, windowed, scaled, optionally averaged over
// runs and expressed in decibels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/Analysis.h"
#include "vandrel/SignalAnalysis/Types.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

class VANDREL_API TAmpltAnalysis : public TAnalysis {
  VANDREL_CLASS_INFO()

 public:
  // Defaults: atNormal, DCDump false, ltAbsolute, linear, ls120, ScaleFactor 1,
  // wtRectangular, avNone, ExponentialDecay 5, no point; Dirty true.
  explicit TAmpltAnalysis(TComponent* AOwner = nullptr);
  ~TAmpltAnalysis() override;

  TSpectrumType SpectrumType() const { return FSpectrumType; }
  bool DCDump() const { return FDCDump; }
  TLogType LogType() const { return FLogType; }
  bool Logarithmic() const { return FLogarithmic; }
  TLogDBSpan LogDBSpan() const { return FLogDBSpan; }
  float ScaleFactor() const { return FScaleFactor; }
  TTimeWindow Window() const { return FWindow; }
  TAveraging Averaging() const { return FAveraging; }
  int32_t ExponentialDecay() const { return FExponentialDecay; }
  uint32_t AveragedSpectrum() const { return FAveragedSpectrum; }
  // Not owned; the link is dropped when the point is destroyed.
  TSpectrumPoint* MPoint() const { return FMPoint; }
  bool AutoCalculate() const { return FAutoCalculate; }
  // The decibel range that LogDBSpan stands for: 60, 90, 120 or 150.
  int32_t DBSpan() const { return FDBSpan; }
  // How many samples from the start of the point's time signal are the
  // record's own; the rest up to the point's power-of-two length N is
  // padding. 0 (the default) takes all N samples as the record and analyses
  // them as stored. Above 0 the record is its first min(RecordLength, N)
  // samples n: the mean and the extremes are theirs, the window spans them
  // alone, the padding is taken as zeros whatever the signal holds there, and
  // the amplitudes are corrected by N / (sum of the n window weights), so that
  // a sinusoid on a line reads its amplitude at any n. With n = N this is the
  // window's own correction, bit for bit, for every window but wtExponent,
  // whose fixed correction does not give a sinusoid its amplitude. A setting
  // of each run, not stored with forms.
  int32_t RecordLength() const { return FRecordLength; }
  // Line 0 as the mean of the record's samples alone, weighted by the window
  // (|sum w x| / sum w, after DCDump), instead of the mean folded with the
  // term at half the sampling rate; the latter is then shown on no line.
  // ScaleFactor applies to it; atRMS leaves it as it is (a constant's RMS is
  // itself), atPower squares it. Off by default.
  bool DCLine() const { return FDCLine; }
  // The phase as the four-quadrant angle of each line's Fourier term, in
  // degrees from -180 to 180, with the transform's kernel exp(-2 pi i jk/N):
  // the angle numpy.angle gives for numpy.fft.rfft of the windowed record.
  // Line 0 reads 0 for a positive sum of the windowed samples and 180 for a
  // negative one. Off by default: the phase is arctan(im/re), -90 to 90.
  bool FourQuadrantPhase() const { return FFourQuadrantPhase; }

  // Each setter but SetAutoCalculate raises Dirty.
  void SetMPoint(TSpectrumPoint* Value);
  void SetTimeWindow(TTimeWindow Value);
  void SetSpectrumType(TSpectrumType Value);
  void SetDCDump(bool Value);
  void SetLogarithmic(bool Value);
  void SetLogType(TLogType Value);
  void SetLogDBSpan(TLogDBSpan Value);
  void SetScaleFactor(float Value);
  void SetAveraging(TAveraging Value);
  // Values below 1 are stored as 1.
  void SetExpDecay(int32_t Value);
  // 0 restarts the average with the next run.
  void SetAveragedSpectrum(uint32_t Value);
  void SetAutoCalculate(bool Value) { FAutoCalculate = Value; }
  // Values below 0 are stored as 0.
  void SetRecordLength(int32_t Value);
  void SetDCLine(bool Value);
  void SetFourQuadrantPhase(bool Value);

  // One run: writes the point's spectrum and the value ranges of its time
  // signal and spectrum. Raises EMathError when the decibel conversion meets a
  // value without a logarithm, EOutOfMemory when a work buffer cannot be had.
  void AnalyzeData() override;

  // Complex FFT of NN points (Data[1 .. 2 NN], one-based, interleaved re/im)
  // and real FFT of 2 NN samples (Data[1 .. 2 NN], packed result), in place;
  // ISign 1 forward, -1 inverse (unscaled). NN must be a power of two and Data
  // hold 2 NN + 1 elements; otherwise EInvalidOp is raised and Data is untouched.
  void ComplexFFT(int NN, float* Data, int ISign);
  void RealFFT(int NN, float* Data, int ISign);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TSpectrumType FSpectrumType = atNormal;
  bool FDCDump = false;
  TLogType FLogType = ltAbsolute;
  bool FLogarithmic = false;
  TLogDBSpan FLogDBSpan = ls120;
  float FScaleFactor = 1.0f;
  TTimeWindow FWindow = wtRectangular;
  TAveraging FAveraging = avNone;
  int32_t FExponentialDecay = 5;
  uint32_t FAveragedSpectrum = 0;
  TLink<TSpectrumPoint> FMPoint{this};
  bool FAutoCalculate = true;
  TSpectrum* FSpectrum = nullptr;
  int32_t FDBSpan = 120;
  int32_t FRecordLength = 0;
  bool FDCLine = false;
  bool FFourQuadrantPhase = false;
  // The sum of the window's weights over the last record length, kept so
  // that records of one length, window after window, are summed once.
  double FWeightSum = 0;
  int32_t FWeightSumLength = 0;
  TTimeWindow FWeightSumWindow = wtRectangular;
  // The running average's amplitudes before ScaleFactor and the RMS/power
  // conversion, so that those are applied once to the average rather than
  // compounded run after run. Empty when no average is under way.
  std::vector<float> FAverage;
};

// The spectrum analysis as placed on a form: publishes the settings.
class VANDREL_API TFFTAnalysis : public TAmpltAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TFFTAnalysis(TComponent* AOwner = nullptr) : TAmpltAnalysis(AOwner) {}
};

}  // namespace vandrel
