/*
 * Checks the Dsp array routines, statistics, extremes, level conversions and decibel conversion
 * against tables of exact expected results. Almost every comparison uses EXPECT_EQ, so each
 * expected value is the precise float a routine must produce; only SpectrumToDB's levels are
 * compared within 2e-5. Sentinel elements past n (9, 99, 123, 55) show that a routine writes only
 * its first n elements. One test forces each kernel build in turn and then restores the build it
 * found, because that selection is global state that later tests also see.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "../Kernels.h"
#include "dsp/kvxos.h"
#include "vandrel/Dsp.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel {
namespace {

// Non-finite inputs probe the edge cases: for example, a NaN among MeanValue's data makes the mean
// read 0, and in the extremes a NaN never wins a comparison.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------
// Array routines

TEST(ArrayRoutinesTest, SetCopyScaleAndRemoveLeaveOtherElements) {
  std::vector<float> d = {1, 2, 3, 4};
  // Only the first three elements are cleared. The signbit check requires +0, not -0.
  SetToZero(3, d.data());
  EXPECT_EQ(d, (std::vector<float>{0, 0, 0, 4}));
  EXPECT_FALSE(std::signbit(d[0]));

  // A NaN and a -0 in the source show that CopyDataAll moves bit patterns. Arithmetic on these
  // values would lose the sign of zero.
  const std::vector<float> src = {kNaN, -0.0f, 7.5f};
  std::vector<float> dst(4, 9.0f);
  CopyDataAll(3, src.data(), dst.data());
  EXPECT_TRUE(std::isnan(dst[0]));
  EXPECT_TRUE(std::signbit(dst[1]));
  EXPECT_EQ(dst[2], 7.5f);
  EXPECT_EQ(dst[3], 9.0f);

  // Overlapping ranges copy in ascending order, element by element.
  std::vector<float> up = {1, 2, 3, 4};
  // The destination is one element above the source. An ascending copy therefore reads each value
  // it has just written, so the 1 spreads across the array: {1,1,1,1}.
  CopyDataAll(3, up.data(), up.data() + 1);
  EXPECT_EQ(up, (std::vector<float>{1, 1, 1, 1}));
  std::vector<float> down = {1, 2, 3, 4};
  // The destination is one element below the source. Each element is read before it is
  // overwritten, which gives a plain shift down, and the fourth element is left as 4.
  CopyDataAll(3, down.data() + 1, down.data());
  EXPECT_EQ(down, (std::vector<float>{2, 3, 4, 4}));

  std::vector<float> s = {1.0f, -2.0f, 0.1f, 5.0f};
  Scale(3, 3.0f, s.data());
  // The expected third element is the float product 3.0f * 0.1f. Scale must therefore round its
  // product to 32 bits exactly as float multiplication does.
  EXPECT_EQ(s, (std::vector<float>{3.0f, -6.0f, 3.0f * 0.1f, 5.0f}));
}

TEST(ArrayRoutinesTest, AddAndSubtractAccumulateInDouble) {
  const std::vector<float> a = {1.0f, 1e-8f, -3.0f};
  std::vector<double> b = {1.0, 1.0, 0.5, 42.0};
  // The float addends are widened and added into the double array. A float sum would lose 1e-8
  // beside 1. b[3] lies past n and keeps 42.
  AddArray(3, a.data(), b.data());
  EXPECT_EQ(b[0], 2.0);
  EXPECT_EQ(b[1], 1.0 + static_cast<double>(1e-8f));  // below float resolution of 1
  EXPECT_EQ(b[2], -2.5);
  EXPECT_EQ(b[3], 42.0);
  // Subtracting the same floats returns b[0] and b[2] exactly to their starting values.
  SubstractArray(3, a.data(), b.data());
  EXPECT_EQ(b[0], 1.0);
  EXPECT_EQ(b[2], 0.5);
}

TEST(ArrayRoutinesTest, RightShiftTable) {
  struct Case {
    int shift;
    std::vector<float> want;
  };
  // A shift of s moves the first n - s elements up by s and leaves the first s as they were; for
  // example, s = 2 turns {1..5} into {1,2,1,2,3}. A shift of 0, a shift of n (5) or a negative
  // shift leaves the data unchanged.
  const std::vector<Case> cases = {
      {2, {1, 2, 1, 2, 3}}, {0, {1, 2, 3, 4, 5}}, {1, {1, 1, 2, 3, 4}},
      {4, {1, 2, 3, 4, 1}}, {5, {1, 2, 3, 4, 5}}, {-1, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    std::vector<float> d = {1, 2, 3, 4, 5, 99};
    RightShift(5, c.shift, d.data());
    EXPECT_EQ(std::vector<float>(d.begin(), d.begin() + 5), c.want) << "shift " << c.shift;
    EXPECT_EQ(d[5], 99.0f);
  }
}

TEST(ArrayRoutinesTest, DemultiplexTable) {
  const std::vector<int16_t> src = {10, 20, 30, 40, 50, 60, -32768, 32767, 0};
  struct Case {
    int channel, stride, n;
    std::vector<float> want;
  };
  // Channel is one-based. Each call reads every stride-th int16, starting at index channel - 1.
  // For example, channel 2, stride 3, n 2 reads src[1] and src[4], giving 20 and 50. Channel 0,
  // stride 0 or n 0 writes nothing, so the -1 fill remains.
  const std::vector<Case> cases = {
      {2, 3, 2, {20, 50, -1, -1}},     {1, 1, 3, {10, 20, 30, -1}},
      {1, 2, 4, {10, 30, 50, -32768}}, {2, 1, 8, {20, 30, 40, 50}},  // first four shown
      {0, 3, 2, {-1, -1, -1, -1}},                                   // no channel 0
      {1, 0, 2, {-1, -1, -1, -1}},                                   // no stride 0
      {1, 3, 0, {-1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    std::vector<float> dst(8, -1.0f);
    Demultiplex(c.channel, c.stride, c.n, src.data(), dst.data());
    EXPECT_EQ(std::vector<float>(dst.begin(), dst.begin() + 4), c.want)
        << c.channel << "/" << c.stride << "/" << c.n;
  }
  std::vector<float> dst(3);
  // The destination has exactly n elements, so any write past n would fall outside the vector.
  // Channel 1, stride 3 reads src[0], src[3] and src[6], giving 10, 40 and -32768.
  Demultiplex(1, 3, 3, src.data(), dst.data());
  EXPECT_EQ(dst, (std::vector<float>{10, 40, -32768}));
}

// ---------------------------------------------------------------------------
// Statistics

TEST(StatisticsTest, MeanValueTable) {
  struct Case {
    std::vector<float> data;
    int n;
    float want;
  };
  // Every degenerate case yields 0: n <= 0, a sum that overflows to infinity, and a NaN in the
  // sum.
  const std::vector<Case> cases = {
      {{1, 2, 3, 4}, 4, 2.5f},
      {{}, 0, 0.0f},
      {{5}, -3, 0.0f},
      {{-7}, 1, -7.0f},
      {{3e38f, 3e38f}, 2, 0.0f},  // the 32-bit sum overflows
      {{1, kNaN}, 2, 0.0f},
      // The running sum is 32-bit: 1 + 2^-24 is lost, then 2^-24 counts.
      {{1.0f, 0x1p-24f, -1.0f, 0x1p-24f}, 4, 0x1p-26f},
  };
  for (const auto& c : cases) EXPECT_EQ(MeanValue(c.n, c.data.data()), c.want);
  // Null data with a positive count also yields 0.
  EXPECT_EQ(MeanValue(4, nullptr), 0.0f);
}

TEST(StatisticsTest, StdDevValueTable) {
  struct Case {
    std::vector<float> data;
    float mean;
    float want;
  };
  // The divisor is n - 1: for {1,2,3,4} about 2.5 the squares sum to 2.25+0.25+0.25+2.25 = 5, and
  // sqrt(5/3) follows. The mean is taken as given: {1,3} about 0 gives sqrt((1+9)/1).
  const std::vector<Case> cases = {
      {{1, 2, 3, 4}, 2.5f, static_cast<float>(std::sqrt(5.0 / 3.0))},
      {{5}, 5.0f, 0.0f},  // n = 1 divides by zero
      {{}, 0.0f, 0.0f},   // n = 0
      {{2, 2, 2}, 2.0f, 0.0f},
      {{1, 3}, 0.0f, static_cast<float>(std::sqrt(10.0))},  // the mean is not recomputed
      {{3e38f, -3e38f}, 0.0f, 0.0f},                        // the squared sum overflows
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.data.size());
    EXPECT_EQ(StdDevValue(n, c.mean, c.data.data()), c.want) << n;
  }
  // This confirms the first table row against the decimal value of sqrt(5/3) within float
  // tolerance.
  EXPECT_FLOAT_EQ(StdDevValue(4, 2.5f, std::vector<float>{1, 2, 3, 4}.data()), 1.2909944f);
}

TEST(StatisticsTest, CalcRmsTable) {
  struct Case {
    std::vector<float> data;
    float want;
  };
  // The result is the square root of the mean square: for {3,4}, (9+16)/2 = 12.5. The output is
  // written through a reference that starts at -1, so an empty input must also write 0.
  const std::vector<Case> cases = {
      {{3, -3, 3, -3}, 3.0f},
      {{2, 2, 2, 2}, 2.0f},
      {{-5}, 5.0f},
      {{3, 4}, static_cast<float>(std::sqrt(12.5))},
      {{}, 0.0f},  // no samples
  };
  for (const auto& c : cases) {
    float rms = -1;
    CalcRms(static_cast<int>(c.data.size()), c.data.data(), rms);
    EXPECT_EQ(rms, c.want);
  }
  float rms = -1;
  // A negative count with null data still writes 0.
  CalcRms(-2, nullptr, rms);
  EXPECT_EQ(rms, 0.0f);
}

TEST(StatisticsTest, ExtremesTable) {
  struct Case {
    std::vector<float> data;
    float max, maxA, minA, logMin;
  };
  // As the literal loops below define them, FindMax is the largest magnitude starting from 0,
  // FindMaxA the signed maximum, FindMinA the signed minimum, and FindLogMin the smallest positive
  // value starting from 1. Because FindLogMin starts at 1, {2,7} and {0,3} give 1. The infinity
  // row shows FindMax returning +inf for -inf.
  const std::vector<Case> cases = {
      {{-5, 3}, 5, 3, -5, 1},
      {{-5, -3}, 5, -3, -5, 1},
      {{2, 7}, 7, 7, 2, 1},
      {{0, 2, 0.5f, -1}, 2, 2, -1, 0.5f},
      {{0, 3}, 3, 3, 0, 1},
      {{0.25f, kNaN, 0.125f}, 0.25f, 0.25f, 0.125f, 0.125f},
      {{-kInf, 1e-30f}, kInf, 1e-30f, -kInf, 1e-30f},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.data.size());
    float v;
    FindMax(n, c.data.data(), v);
    EXPECT_EQ(v, c.max);
    FindMaxA(n, c.data.data(), v);
    EXPECT_EQ(v, c.maxA);
    FindMinA(n, c.data.data(), v);
    EXPECT_EQ(v, c.minA);
    FindLogMin(n, c.data.data(), v);
    EXPECT_EQ(v, c.logMin);
  }
}

// The extremes against the literal sequential loops, bit for bit, with a
// NaN, a -0 or +0 among zeros of the other sign, and equal values placed at
// every position of arrays whose lengths reach every vector tail, on every
// processor build this machine runs.
TEST(StatisticsTest, ExtremesFollowTheSequentialLoopOnEveryBuild) {
  // The comparisons are strict. A tie therefore keeps the earlier value, a NaN never replaces the
  // current one, and the sign of a zero result depends on which zero came first. These are the
  // details the bitwise comparison pins down.
  auto literal = [](const std::vector<float>& d, int which) {
    float m = which == 0 ? 0.0f : which == 3 ? 1.0f : d[0];
    for (float x : d) {
      if (which == 0 && std::fabs(x) > m) m = std::fabs(x);
      if (which == 1 && x > m) m = x;
      if (which == 2 && x < m) m = x;
      if (which == 3 && x < m && x > 0.0f) m = x;
    }
    return m;
  };
  auto run = [](const std::vector<float>& d, int which) {
    const int n = static_cast<int>(d.size());
    float v = 99.0f;
    if (which == 0) FindMax(n, d.data(), v);
    if (which == 1) FindMaxA(n, d.data(), v);
    if (which == 2) FindMinA(n, d.data(), v);
    if (which == 3) FindLogMin(n, d.data(), v);
    return v;
  };
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  // The current build is restored at the end. ForceKernelBuild changes the global selection that
  // Kernels() returns.
  const int before = dsp_detail::KernelBuild();
  for (int build = 0; build < KVXOS_BUILD_COUNT; ++build) {
    // A build this machine cannot run returns false and is skipped.
    if (!dsp_detail::ForceKernelBuild(build)) continue;
    // The lengths sit on and around powers of two, so every remainder length of the vector loops
    // is exercised.
    for (int n : {1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200}) {
      std::vector<std::vector<float>> patterns;
      for (int p = 0; p < n; ++p) {
        // Each position p gets five patterns: a NaN; a +0 among -0; a -0 among +0; a zero that is
        // the maximum among negatives; and a zero that is the minimum among positives. The sign of
        // that zero alternates with the parity of p.
        std::vector<float> nan(n), pz(n, -0.0f), nz(n, 0.0f), neg(n), pos(n);
        for (int i = 0; i < n; ++i) {
          // (i*37) % 11 - 5 takes values from -5 to 5 with repeats, so equal values occur at
          // several positions.
          nan[i] = static_cast<float>((i * 37) % 11) - 5.0f;
          neg[i] = -1.0f - static_cast<float>((i * 13) % 7);
          pos[i] = 2.0f + static_cast<float>((i * 13) % 7);
        }
        nan[p] = kNaN;
        pz[p] = 0.0f;                   // one +0 among -0
        nz[p] = -0.0f;                  // one -0 among +0
        neg[p] = p % 2 ? 0.0f : -0.0f;  // the zero is the maximum
        pos[p] = p % 2 ? -0.0f : 0.0f;  // the zero is the minimum
        patterns.insert(patterns.end(), {nan, pz, nz, neg, pos});
        // Zeros of both signs after the position.
        auto mixed = neg;
        // From p onward, every third element becomes a zero whose sign alternates with the parity
        // of its index.
        for (int i = p; i < n; i += 3) mixed[i] = i % 2 ? -0.0f : 0.0f;
        patterns.push_back(mixed);
      }
      // All four routines are compared as raw bits, so +0 against -0 counts as a difference.
      for (const auto& d : patterns)
        for (int which = 0; which < 4; ++which)
          ASSERT_EQ(bits(run(d, which)), bits(literal(d, which)))
              << "build " << build << " n " << n << " routine " << which;
    }
  }
  dsp_detail::ForceKernelBuild(before);
}

TEST(StatisticsTest, ExtremesOfNoElements) {
  // With no elements, the three maxima and the minimum write 0 and FindLogMin writes 1. v is still
  // 0 before the FindLogMin call, so the 1 must have been written by it.
  float v = -1;
  FindMax(0, nullptr, v);
  EXPECT_EQ(v, 0.0f);
  v = -1;
  FindMaxA(0, nullptr, v);
  EXPECT_EQ(v, 0.0f);
  v = -1;
  FindMinA(-3, nullptr, v);
  EXPECT_EQ(v, 0.0f);
  FindLogMin(0, nullptr, v);
  EXPECT_EQ(v, 1.0f);
}

TEST(StatisticsTest, AssignLogMinReplacesNonPositive) {
  // Among the first six elements, zero, negatives, -0 and NaN become the given 0.5. The positive
  // subnormal 1e-40 is kept, and the 7 past n is untouched.
  std::vector<float> d = {0, 2, -1, kNaN, -0.0f, 1e-40f, 7};
  AssignLogMin(6, d.data(), 0.5f);
  EXPECT_EQ(d, (std::vector<float>{0.5f, 2, 0.5f, 0.5f, 0.5f, 1e-40f, 7}));
}

// ---------------------------------------------------------------------------
// Level conversions

TEST(LevelConversionTest, Table) {
  using Fn = void (*)(int, float*);
  struct Case {
    Fn fn;
    const char* name;
    float in, want;
  };
  // The relations behind the table are amplitude = sqrt2 × RMS, power = 2 × RMS² and power =
  // amplitude². For example, RmsToPower(-3) gives 2 × 9 = 18 and PowerToRms(8) gives sqrt(8/2) =
  // 2. The calls with n 0 and with null data must return without touching the array.
  const std::vector<Case> cases = {
      {&AmpltToRms, "AmpltToRms", 1.0f, 0.70710677f},
      {&AmpltToRms, "AmpltToRms", 1.4142135f, 1.0f},
      {&RmsToAmplt, "RmsToAmplt", 1.0f, 1.4142135f},
      {&RmsToAmplt, "RmsToAmplt", -2.0f, -2.828427f},
      {&PowerToRms, "PowerToRms", 2.0f, 1.0f},
      {&PowerToRms, "PowerToRms", 8.0f, 2.0f},
      {&RmsToPower, "RmsToPower", 1.0f, 2.0f},
      {&RmsToPower, "RmsToPower", -3.0f, 18.0f},
      {&AmpltToPower, "AmpltToPower", -3.0f, 9.0f},
      {&AmpltToPower, "AmpltToPower", 0.5f, 0.25f},
      {&PowerToAmplt, "PowerToAmplt", 9.0f, 3.0f},
      {&PowerToAmplt, "PowerToAmplt", 2.0f, 1.4142135f},
  };
  for (const auto& c : cases) {
    float d[2] = {c.in, 123.0f};
    c.fn(1, d);
    EXPECT_EQ(d[0], c.want) << c.name << "(" << c.in << ")";
    EXPECT_EQ(d[1], 123.0f) << c.name;
    c.fn(0, d);
    c.fn(3, nullptr);
  }
}

// The chain amplitude, RMS, power, amplitude composes the three relations: 4/sqrt2, then 2 × 8 =
// 16, then sqrt(16) = 4.
TEST(LevelConversionTest, RoundTripsAgreeWithTheLevelVocabulary) {
  // amplitude 4: RMS 4/sqrt2, power 16 = 2 RMS^2.
  std::vector<float> d = {4.0f};
  AmpltToRms(1, d.data());
  RmsToPower(1, d.data());
  EXPECT_FLOAT_EQ(d[0], 16.0f);
  PowerToAmplt(1, d.data());
  EXPECT_FLOAT_EQ(d[0], 4.0f);
}

TEST(SpectrumToDBTest, Table) {
  struct Case {
    uint8_t mode;
    float span, reference;
    std::vector<float> in, want;
  };
  // Mode 0 gives 20 log10(v / reference), and any non-zero mode gives 20 log10(v). Levels are held
  // at no lower than span below the reference's own level. For example, mode 1 with reference 10
  // and span 60 puts the floor at 20 - 60 = -40, so 0.001 and 0 both read -40. Levels above the
  // reference are not capped: 20 against 2 gives +20.
  const std::vector<Case> cases = {
      {0, 60, 10, {10, 1, 0.001f, 0}, {0, -20, -60, -60}},
      {1, 60, 10, {10, 1, 0.001f, 0}, {20, 0, -40, -40}},
      {7, 60, 10, {10, 1, 0.001f, 0}, {20, 0, -40, -40}},  // any non-zero mode
      {0, 120, 1, {1, 0.001f, 1e-7f, 0}, {0, -60, -120, -120}},
      {0, 90, 2, {2, 0.2f, 20}, {0, -20, 20}},
      // An all-zero spectrum relative to its own maximum 0: everything at -span.
      {0, 60, 0, {0, 0}, {-60, -60}},
  };
  for (const auto& c : cases) {
    auto d = c.in;
    // The appended 55 lies past n and must survive.
    d.push_back(55.0f);
    SpectrumToDB(static_cast<int>(c.in.size()), d.data(), c.span, c.reference, c.mode);
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_NEAR(d[i], c.want[i], 2e-5)
          << "mode " << int(c.mode) << " ref " << c.reference << " value " << c.in[i];
    EXPECT_EQ(d.back(), 55.0f);
  }
}

TEST(SpectrumToDBTest, ValuesWithoutALogarithmRaise) {
  struct Case {
    uint8_t mode;
    float reference;
    std::vector<float> in;
    size_t converted;  // values converted before the failing one
    bool zeroDivide;   // EZeroDivide, else EInvalidOp
  };
  // `converted` counts the leading values written before the exception. For example, mode 1,
  // reference 10, {10,-5,1} converts the 10 and then raises EInvalidOp at -5. With a zero
  // reference in mode 0, the leading 0 converts and 3 raises EZeroDivide.
  const Case cases[] = {
      {1, 0, {1, 2}, 0, true},  // absolute levels need log10(reference)
      {1, -1, {1, 2}, 0, false},     {1, 10, {10, -5, 1}, 1, false},  // log10 of a negative value
      {1, 10, {10, kNaN}, 1, false}, {0, 10, {10, 0, -5}, 2, false},  // negative ratio
      {0, 0, {0, 3}, 1, true},  // non-zero value over a zero reference
  };
  for (const Case& c : cases) {
    auto d = c.in;
    try {
      SpectrumToDB(static_cast<int>(d.size()), d.data(), 60, c.reference, c.mode);
      ADD_FAILURE() << "no error, mode " << int(c.mode) << " ref " << c.reference;
    } catch (const EZeroDivide&) {
      EXPECT_TRUE(c.zeroDivide);
    } catch (const EInvalidOp&) {
      EXPECT_FALSE(c.zeroDivide);
    }
    // Values from the failing one onward must equal the input, with NaN matching NaN.
    for (size_t i = c.converted; i < d.size(); ++i)
      EXPECT_TRUE(d[i] == c.in[i] || (std::isnan(d[i]) && std::isnan(c.in[i])))
          << "unconverted " << i;
    if (c.converted > 0) {
      EXPECT_NE(d[0], c.in[0]);
    }
  }
}

// A long spectrum, converted in pieces: the failing value far in still leaves
// every value before it converted (as a single value would convert) and
// every value from it on untouched.
TEST(SpectrumToDBTest, FailureDeepInALongSpectrum) {
  // The failing positions are the first and last values and values on either side of 512. Every
  // seventh value is zero, which converts to the floor without raising.
  for (int bad : {0, 511, 512, 700, 1499}) {
    std::vector<float> in(1500);
    for (size_t k = 0; k < in.size(); ++k) in[k] = k % 7 == 3 ? 0.0f : 0.001f * float(k + 1);
    in[size_t(bad)] = -2.0f;
    auto d = in;
    EXPECT_THROW(SpectrumToDB(1500, d.data(), 90, 2.0f, 1), EInvalidOp) << bad;
    for (int k = 0; k < 1500; ++k) {
      float one = in[size_t(k)];
      if (k < bad) {
        // Each value before the failure must match converting that value alone, so a piecewise
        // conversion gives the same bits as a single-value one.
        SpectrumToDB(1, &one, 90, 2.0f, 1);
        ASSERT_EQ(d[size_t(k)], one) << "bad " << bad << " k " << k;
      } else {
        ASSERT_EQ(d[size_t(k)], in[size_t(k)]) << "bad " << bad << " k " << k;
      }
    }
  }
}

TEST(SpectrumToDBTest, LevelsAreRoundedTo32Bits) {
  std::vector<float> d = {3.0f};
  // Reference 1 in mode 0 makes the level 20 log10(3). The expected value rounds the kernel's
  // logarithm to float before multiplying by 20, and then rounds the product again.
  SpectrumToDB(1, d.data(), 60, 1, 0);
  double lg = 0.0;
  const double three = 3.0;
  dsp_detail::Kernels().logarithms10(1, &three, &lg);
  const float dec = static_cast<float>(lg);
  EXPECT_EQ(d[0], static_cast<float>(20.0 * dec));
}

}  // namespace
}  // namespace vandrel
