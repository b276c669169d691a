// Scalar analyses: each reduces a measuring point's time signal to one value.
//
// They form a chain. The mean analysis alone refers to the point; the
// standard-deviation, RMS and peak analyses reach the point and the mean
// through their mean analysis; the crest analysis divides the peak
// analysis's value by a standard-deviation analysis's value. Nothing is
// recomputed upstream: run the mean first, then the others, the crest last
// (in an analysis list, the list order is the order of running). The peak
// analysis reads the extremes that the last spectrum or time analysis of the
// point stored in its time signal.
//
// Links are plain references, never owned; a link to a component that is
// destroyed is dropped, and a run with a missing link does what a run with an
// unassigned one does.
#pragma once

#include <cstdint>
#include <string>

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/Analysis.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

// The common base. AnalyzeData stays abstract (raises EAbstractError); the
// fields other than Value are kept for the host and no computation reads them.
class VANDREL_API TSValueAnalysis : public TAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TSValueAnalysis(TComponent* AOwner = nullptr);  // Value 0

  float Minimum() const { return FMinimum; }
  const std::string& OutputString() const { return FOutputString; }
  // Held for the host. TMeanAnalysis has a point of its own, which is the
  // one its computation reads.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  uint16_t Precision() const { return FPrecision; }
  // The result of the last run that met its conditions; 0 before any.
  float Value() const { return FValue; }

  // The setters only store.
  void SetMinimum(float Value) { FMinimum = Value; }
  void SetOutputString(const std::string& Value) { FOutputString = Value; }
  void SetMPoint(TMeasuringPoint* Value);
  void SetPrecision(uint16_t Value) { FPrecision = Value; }

 protected:
  float FValue = 0;

 private:
  float FMinimum = 0;
  std::string FOutputString;
  TLink<TMeasuringPoint> FMPoint{this};
  uint16_t FPrecision = 0;
};

// The mean of the point's samples (0 for none).
class VANDREL_API TMeanAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TMeanAnalysis(TComponent* AOwner = nullptr) : TSValueAnalysis(AOwner) {}

  // The analysed point, separate from the inherited MPoint; not owned.
  TMeasuringPoint* MPoint() const { return FMPoint; }
  void SetMPoint(TMeasuringPoint* Value);

  // Runs while active, with an assigned and active point; otherwise Value
  // keeps its content. The samples are the first Length of the point's time
  // signal (no more than the signal holds).
  void AnalyzeData() override;

 private:
  TLink<TMeasuringPoint> FMPoint{this};
};

// The analyses that reach their point through a mean analysis.
class VANDREL_API TStdDevAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TStdDevAnalysis(TComponent* AOwner = nullptr) : TSValueAnalysis(AOwner) {}

  TMeanAnalysis* MeanAnalysis() const { return FMeanAnalysis; }
  void SetMeanAnalysis(TMeanAnalysis* Value);

  // The standard deviation (divisor n - 1) about the mean analysis's current
  // Value; 0 for fewer than two samples. Runs while active, with a mean
  // analysis whose point is assigned and active.
  void AnalyzeData() override;

 private:
  TLink<TMeanAnalysis> FMeanAnalysis{this};
};

class VANDREL_API TRMSAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TRMSAnalysis(TComponent* AOwner = nullptr) : TSValueAnalysis(AOwner) {}

  // Used only to reach the point; its Value does not enter.
  TMeanAnalysis* MeanAnalysis() const { return FMeanAnalysis; }
  void SetMeanAnalysis(TMeanAnalysis* Value);

  // The root mean square of the uncentred samples; 0 for a point without
  // samples. Conditions as for TStdDevAnalysis.
  void AnalyzeData() override;

 private:
  TLink<TMeanAnalysis> FMeanAnalysis{this};
};

class VANDREL_API TPEAKAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TPEAKAnalysis(TComponent* AOwner = nullptr) : TSValueAnalysis(AOwner) {}

  TMeanAnalysis* MeanAnalysis() const { return FMeanAnalysis; }
  void SetMeanAnalysis(TMeanAnalysis* Value);
  // Kept for the host; the computation does not read it.
  bool PeakAbs() const { return FPeakAbs; }
  void SetPeakAbs(bool Value) { FPeakAbs = Value; }

  // The larger excursion from the mean analysis's Value to the extremes
  // (MaxValue, MinValue) stored in the point's time signal. Conditions as
  // for TStdDevAnalysis.
  void AnalyzeData() override;

 private:
  TLink<TMeanAnalysis> FMeanAnalysis{this};
  bool FPeakAbs = false;
};

// The crest factor |peak / standard deviation|.
class VANDREL_API TCRESTAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TCRESTAnalysis(TComponent* AOwner = nullptr) : TSValueAnalysis(AOwner) {}

  TPEAKAnalysis* PeakAnalysis() const { return FPeakAnalysis; }
  void SetPeakAnalysis(TPEAKAnalysis* Value);
  // The divisor: a standard-deviation analysis, despite the name.
  TStdDevAnalysis* RMSAnalysis() const { return FRMSAnalysis; }
  void SetRMSAnalysis(TStdDevAnalysis* Value);

  // Runs whatever Active says. Value is 0 when a link is missing, the
  // divisor is 0 or the quotient is not a finite 32-bit value.
  void AnalyzeData() override;

 private:
  TLink<TPEAKAnalysis> FPeakAnalysis{this};
  TLink<TStdDevAnalysis> FRMSAnalysis{this};
};

}  // namespace vandrel
