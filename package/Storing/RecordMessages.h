// The texts the readers show, and the checks the formats share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vandrel/platform/Exceptions.h"

namespace vandrel::detail {

inline constexpr const char* kFormatInvalid = "The input file format is invalid!";
inline constexpr const char* kInvalidParameter = "Invalid file parameter!";

// The message for a record whose count exceeds MaxSamples.
inline std::string TooManySamples(int32_t Record, double Count, int32_t Limit) {
  char text[128];
  std::snprintf(text, sizeof text, "Record %d declares %.0f samples, more than MaxSamples (%d)!",
                static_cast<int>(Record), Count, static_cast<int>(Limit));
  return text;
}

// Raised inside the readers for a record that cannot be read or played; the
// callers turn it into the format's own report.
class ERecordError : public Exception {
 public:
  ERecordError() : Exception("Invalid record") {}
};

// A value narrowed to a sample: values beyond the range of a float fail, as
// a floating-point overflow would.
inline float NarrowToSample(double Value) {
  const float f = static_cast<float>(Value);
  if (std::isinf(f) && !std::isinf(Value)) throw ERecordError();
  return f;
}

}  // namespace vandrel::detail
