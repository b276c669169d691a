// The windows' weights written out from their formulas, in double: an
// answer independent of the package's window routine.
#pragma once

#include <cmath>

#include "vandrel/SignalAnalysis/Types.h"

namespace vandrel::testing {

// The weight of sample i of a window spanning n samples.
inline double WindowWeight(TTimeWindow Window, int i, int n) {
  constexpr double kTwoPi = 6.28318530717958647692;
  const double phi = kTwoPi * i / n;
  switch (Window) {
    case wtHanning:
      return 0.5 * (1 - std::cos(phi));
    case wtHamming:
      return 0.54 - 0.46 * std::cos(phi);
    case wtFlatTop:
      return 0.2810639 - 0.5208972 * std::cos(phi) + 0.1980399 * std::cos(2 * phi);
    case wtBartlet:
      return 1 - std::fabs((2.0 * i - n) / n);
    case wtBlackman:
      return 0.42 - 0.5 * std::cos(phi) + 0.08 * std::cos(2 * phi);
    case wtExponent:
      return n > 1 ? std::pow(0.01, static_cast<double>(i) / (n - 1)) : 1.0;
    default:
      return 1;
  }
}

}  // namespace vandrel::testing
