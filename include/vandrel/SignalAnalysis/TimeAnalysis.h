// Time-signal analyses: results that are time signals themselves, held in a
// private ResultSignal that the host reads after a run.
#pragma once

#include <memory>

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/Analysis.h"
#include "vandrel/SignalAnalysis/Types.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

// A scaled, windowed copy of a point's time signal, with its time axis in
// seconds or milliseconds. The point's samples are never modified, but a run
// sets the value range of the point's time signal to that of the copy.
class VANDREL_API TTimeAnalysis : public TAnalysis {
  VANDREL_CLASS_INFO()

 public:
  // mSecs true, ScaleFactor 1, wtRectangular, no point, empty ResultSignal.
  explicit TTimeAnalysis(TComponent* AOwner = nullptr);
  ~TTimeAnalysis() override;

  bool mSecs() const { return FmSecs; }
  float ScaleFactor() const { return FScaleFactor; }
  // Either kind of point; not owned. The link is dropped when the point is
  // destroyed.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  TTimeWindow Window() const { return FWindow; }
  // Owned by the analysis and rebuilt by every run; never null.
  TTImeSignal* ResultSignal() const { return FResultSignal.get(); }

  // The setters only store; none of them raises Dirty.
  void SetMPoint(TMeasuringPoint* Value);
  void SetmSecs(bool Value) { FmSecs = Value; }
  void SetScaleFactor(float Value) { FScaleFactor = Value; }
  void SetWindow(TTimeWindow Value) { FWindow = Value; }

  // One run: ResultSignal gets the point's Length, the samples times
  // ScaleFactor, weighted by Window, and the axis MinX .. SampleTime (times
  // 1000 with mSecs). Samples the point's time signal does not hold read 0.
  // Raises EOutOfMemory when the result cannot be allocated.
  void AnalyzeData() override;
  void ProcessData() { AnalyzeData(); }

 private:
  bool FmSecs = true;
  float FScaleFactor = 1.0f;
  TLink<TMeasuringPoint> FMPoint{this};
  TTimeWindow FWindow = wtRectangular;
  std::unique_ptr<TTImeSignal> FResultSignal;
};

// The autocorrelation of a point's time signal: 2N values, element k holding
// the unnormalised correlation at lag k - (N - 1) (element N - 1 is the
// signal's energy, element 2N - 1 is 0). The cost is quadratic in N.
class VANDREL_API TAutoCorrAnalysis : public TAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TAutoCorrAnalysis(TComponent* AOwner = nullptr);
  ~TAutoCorrAnalysis() override;

  // Either kind of point; not owned. The link is dropped when the point is
  // destroyed.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  void SetMPoint(TMeasuringPoint* Value);
  // Owned by the analysis and rebuilt by every run; never null.
  TTImeSignal* ResultSignal() const { return FResultSignal.get(); }

  // One run over the N samples of the point's time signal. ResultSignal's
  // MaxX becomes twice the signal's MaxX; its MinX is left as it is. Raises
  // EOutOfMemory when the 2N values cannot be held (N above 2^30 - 1 or a
  // failed allocation).
  void AnalyzeData() override;

 private:
  std::unique_ptr<TTImeSignal> FResultSignal;
  TLink<TMeasuringPoint> FMPoint{this};
};

}  // namespace vandrel
