// Scalar analyses of the shape of the amplitude distribution: skewness and
// excess kurtosis. A healthy machine's vibration is close to Gaussian
// (kurtosis 0); the impacts of a damaged rolling bearing make it peaky long
// before the RMS rises, which is what these two are for.
//
// They join the chain of the scalar analyses (ScalarAnalysis.h): like the RMS
// analysis they reach their point through a mean analysis, whose own Value
// does not enter. The moments are taken about the mean recomputed in double
// precision, because the odd moments shift by three times any error of the
// centre, and the mean analysis's 32-bit running sum has such errors on long
// signals.
#pragma once

#include "vandrel/Export.h"
#include "vandrel/SignalAnalysis/ScalarAnalysis.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

// The common part of the two: the link to the mean analysis and the samples'
// population moments m_k = sum((x - mean)^k) / n, with n the point's Length
// (no more than its signal holds).
class VANDREL_API TMomentAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  // Not owned; dropped when destroyed.
  TMeanAnalysis* MeanAnalysis() const { return FMeanAnalysis; }
  void SetMeanAnalysis(TMeanAnalysis* Value);

  // Runs while active, with a mean analysis whose point is assigned and
  // active; the value is 0 for fewer than two samples, a constant signal, or
  // a result that is no finite single (a NaN or infinite sample).
  void AnalyzeData() override;

 protected:
  explicit TMomentAnalysis(TComponent* AOwner) : TSValueAnalysis(AOwner) {}
  // The value from the second, third and fourth central moments (m2 > 0).
  virtual double FromMoments(double M2, double M3, double M4) const = 0;

 private:
  TLink<TMeanAnalysis> FMeanAnalysis{this};
};

// Excess kurtosis m4 / m2^2 - 3 (0 for a Gaussian signal, -1.5 for a sine).
class VANDREL_API TKurtosisAnalysis : public TMomentAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TKurtosisAnalysis(TComponent* AOwner = nullptr) : TMomentAnalysis(AOwner) {}

 protected:
  double FromMoments(double M2, double M3, double M4) const override;
};

// Skewness m3 / m2^1.5.
class VANDREL_API TSkewnessAnalysis : public TMomentAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TSkewnessAnalysis(TComponent* AOwner = nullptr) : TMomentAnalysis(AOwner) {}

 protected:
  double FromMoments(double M2, double M3, double M4) const override;
};

}  // namespace vandrel
