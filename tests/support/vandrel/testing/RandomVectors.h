// Test helper: reproducible random inputs.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace vandrel::testing {

// n values uniform in [lo, hi), the same for the same seed.
inline std::vector<float> RandomFloats(size_t n, uint32_t seed, float lo = -1.0f, float hi = 1.0f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(lo, hi);
  std::vector<float> v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

// n values of either sign whose magnitudes spread over 2^-maxExponent ..
// 2^maxExponent: sums of such values round differently in every other order,
// so a kernel that reorders its arithmetic cannot hide.
inline std::vector<float> RandomWideFloats(size_t n, uint32_t seed, int maxExponent = 20) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
  std::uniform_int_distribution<int> expo(-maxExponent, maxExponent);
  std::vector<float> v(n);
  for (auto& x : v) x = std::ldexp(mant(gen), expo(gen));
  return v;
}

}  // namespace vandrel::testing
