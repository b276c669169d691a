// The Welch analysis: the spectrum of a long signal as the average of the
// periodograms of overlapping, windowed segments, scaled as amplitude, RMS,
// power or power spectral density. Averaging segments trades line spacing
// for a spectrum whose noise floor no longer jumps from line to line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/Analysis.h"
#include "vandrel/SignalAnalysis/SpectrumFacts.h"
#include "vandrel/SignalAnalysis/Types.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

// How segment periodograms combine: their mean, an exponential average (each
// new one weighted 1 / ExponentialDecay, the first taken as it is), or the
// largest (peak hold) or smallest (min hold) value per line.
enum TWelchAveraging : int32_t { waMean, waExponential, waPeakHold, waMinHold };

// The result's quantity: peak amplitude, RMS, power (amplitude squared) or
// density (mean square per Hz, corrected by the window's noise bandwidth).
// The lines at 0 Hz and at half the sampling rate hold one real term: there
// the amplitude is the RMS (a constant of 2, or a cosine of amplitude 2 at
// half the sampling rate, reads 2) and the power its square.
enum TWelchScaling : int32_t { wsAmplitude, wsRMS, wsPower, wsDensity };

VANDREL_API const std::vector<std::string>& WelchAveragingNames();
VANDREL_API const std::vector<std::string>& WelchScalingNames();

class VANDREL_API TWelchAnalysis : public TAnalysis {
  VANDREL_CLASS_INFO()

 public:
  // SegmentLength 1024, Overlap 50 %, wtHanning, waMean, wsRMS, Detrend
  // true, ExponentialDecay 5, Accumulate false, no point; Dirty true.
  explicit TWelchAnalysis(TComponent* AOwner = nullptr);
  ~TWelchAnalysis() override;

  // Either kind of point; not owned. The link is dropped when the point is
  // destroyed.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  // Samples per segment, a power of two from 2 to 2^24.
  int32_t SegmentLength() const { return FSegmentLength; }
  // Percent of a segment shared with the next one, 0 to 90.
  float Overlap() const { return FOverlap; }
  TTimeWindow Window() const { return FWindow; }
  TWelchAveraging Averaging() const { return FAveraging; }
  TWelchScaling Scaling() const { return FScaling; }
  // Subtract each segment's mean before windowing, so the window does not
  // smear the mean over the low lines.
  bool Detrend() const { return FDetrend; }
  int32_t ExponentialDecay() const { return FExponentialDecay; }
  // False: each run averages the segments of the current signal alone. True:
  // runs continue the average (peak hold over records, for instance) until
  // ResetAverage or a setting changes.
  bool Accumulate() const { return FAccumulate; }

  void SetMPoint(TMeasuringPoint* Value);
  // Rounded up to a power of two and limited to 2 .. 2^24.
  void SetSegmentLength(int32_t Value);
  // Limited to 0 .. 90; NaN is taken as 0.
  void SetOverlap(float Value);
  // A code outside TTimeWindow is stored as wtRectangular.
  void SetTimeWindow(TTimeWindow Value);
  // Codes outside the enumerations are stored as waMean and wsRMS.
  void SetAveraging(TWelchAveraging Value);
  void SetScaling(TWelchScaling Value);
  void SetDetrend(bool Value);
  // Values below 1 are stored as 1.
  void SetExponentialDecay(int32_t Value);
  void SetAccumulate(bool Value);
  // Restarts the average with the next run.
  void ResetAverage();

  // One run: splits the point's first Length samples (no more than its
  // signal holds) into segments of SegmentLength, each starting
  // SegmentLength - round(SegmentLength * Overlap / 100) after the previous
  // (at least 1), and averages their one-sided periodograms into Result.
  // Samples after the last whole segment are not used. Nothing happens while
  // inactive, without an active point, without a positive SampleTime, or with
  // fewer samples than one segment (Dirty then stays as it was). Raises
  // EOutOfMemory when a buffer cannot be had; Result is then unchanged
  // (or empty when its own storage could not be resized).
  void AnalyzeData() override;

  // The averaged spectrum: SegmentLength / 2 + 1 lines, line k at k *
  // LineSpacing (0 up to the Nyquist frequency) in Amplt (Phase is 0); MaxX
  // the Nyquist frequency, MaxValue and MinValue the extremes. Owned.
  const TSpectrum* Result() const { return FResult.get(); }
  // Samples from one segment's start to the next's.
  int32_t SegmentStep() const;
  // Segments in the current average.
  uint32_t Averages() const { return FAverages; }
  // What Result holds: the settings of the run that wrote it (a setting
  // changed since applies from the next run), or of the current settings
  // before any run.
  TSpectrumFacts Describe() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Changed();

  TLink<TMeasuringPoint> FMPoint{this};
  int32_t FSegmentLength = 1024;
  float FOverlap = 50;
  TTimeWindow FWindow = wtHanning;
  TWelchAveraging FAveraging = waMean;
  TWelchScaling FScaling = wsRMS;
  bool FDetrend = true;
  int32_t FExponentialDecay = 5;
  bool FAccumulate = false;
  std::unique_ptr<TSpectrum> FResult;
  uint32_t FAverages = 0;
  // The running average in mean square per line (one-sided), kept apart from
  // Result so that the scaling is applied once, not compounded run by run.
  std::vector<double> FMeanSquare;
  // The facts of the lines in FResult, from the run that wrote them.
  TSpectrumFacts FResultFacts;
  // The facts of the current settings over Lines lines LineSpacing apart.
  TSpectrumFacts SettingsFacts(double LineSpacing, const std::string& Units) const;
};

}  // namespace vandrel
