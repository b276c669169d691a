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

namespace vandrel {

// The samples' population moments m_k = sum((x - mean)^k) / n, with n the
// point's Length (no more than its signal holds).
class VANDREL_API TKurtosisAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TKurtosisAnalysis(TComponent* AOwner = nullptr) : TSValueAnalysis(AOwner) {}

  // Not owned; dropped when destroyed.
  TMeanAnalysis* MeanAnalysis() const { return FMeanAnalysis; }
  void SetMeanAnalysis(TMeanAnalysis* Value);

  // Excess kurtosis m4 / m2^2 - 3 (0 for a Gaussian signal, -1.5 for a sine).
  // 0 for fewer than two samples, a constant signal, or a result that is no
  // finite single (a NaN or infinite sample). Runs while active, with a mean
  // analysis whose point is assigned and active.
  void AnalyzeData() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool RefersTo(const TComponent* AComponent) const override;

 private:
  TMeanAnalysis* FMeanAnalysis = nullptr;
};

class VANDREL_API TSkewnessAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  explicit TSkewnessAnalysis(TComponent* AOwner = nullptr) : TSValueAnalysis(AOwner) {}

  TMeanAnalysis* MeanAnalysis() const { return FMeanAnalysis; }
  void SetMeanAnalysis(TMeanAnalysis* Value);

  // Skewness m3 / m2^1.5; conditions and zero cases as for kurtosis.
  void AnalyzeData() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool RefersTo(const TComponent* AComponent) const override;

 private:
  TMeanAnalysis* FMeanAnalysis = nullptr;
};

}  // namespace vandrel
