/*
 * Checks the helpers that move samples into and out of the one-based interleaved layout, and the
 * conversions from complex bins to amplitude and phase, mostly against small tables of exact
 * values. Two tests go wider. One compares the division by n of ArrangeFour1Data bit for bit with
 * the double quotient, over floats spread across the whole range. The other runs PrepareFour1Data
 * at every overlap of source and target and compares it with a plain descending copy.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vandrel/Dsp.h"
#include "vandrel/testing/RandomVectors.h"

namespace vandrel {
namespace {

TEST(LayoutTest, PrepareFour1DataShiftsInPlace) {
  std::vector<float> d = {1, 2, 3, 4, 99};
  // Shifts the values up one place so they start at index 1. In place, element 0 keeps its old
  // value, giving {1,1,2,3,4}.
  PrepareFour1Data(4, d.data(), d.data());
  EXPECT_EQ(d, (std::vector<float>{1, 1, 2, 3, 4}));
  std::vector<float> dst(5, -1);
  const std::vector<float> src = {5, 6};
  PrepareFour1Data(2, src.data(), dst.data());
  EXPECT_EQ(dst, (std::vector<float>{-1, 5, 6, -1, -1}));
}

TEST(LayoutTest, CopyDataOddFillsRealParts) {
  const std::vector<float> src = {1, 2, 3};
  std::vector<float> dst(8, 0);
  // Places src[i] at dst[2i + 1], the real parts of a one-based layout, and leaves the even floats
  // alone.
  CopyDataOdd(3, src.data(), dst.data());
  EXPECT_EQ(dst, (std::vector<float>{0, 1, 0, 2, 0, 3, 0, 0}));
}

TEST(LayoutTest, ArrangeAndSplitTable) {
  const std::vector<float> src = {9, 2, 4, 6, 8, 10, 12};
  std::vector<float> re(4, -1), im(4, -1);
  // Reads the one-based pairs src[1..2n] and divides by n: the real parts are 2/3, 6/3 and 10/3.
  ArrangeFour1Data(3, src.data(), re.data(), im.data());
  EXPECT_EQ(re, (std::vector<float>{2.0f / 3, 6.0f / 3, 10.0f / 3, -1}));
  EXPECT_EQ(im, (std::vector<float>{4.0f / 3, 8.0f / 3, 12.0f / 3, -1}));
  std::fill(re.begin(), re.end(), -1);
  std::fill(im.begin(), im.end(), -1);
  // Reads the zero-based pairs src[0..2n−1] and divides by n: (9, 2) over 2 gives 4.5 and 1.
  ArrangeFourData(2, src.data(), re.data(), im.data());
  EXPECT_EQ(re, (std::vector<float>{4.5f, 2, -1, -1}));
  EXPECT_EQ(im, (std::vector<float>{1, 3, -1, -1}));
  std::fill(re.begin(), re.end(), -1);
  std::fill(im.begin(), im.end(), -1);
  RealToCmplx(5, src.data(), re.data(), im.data());  // 5 floats: two complex values
  EXPECT_EQ(re, (std::vector<float>{9, 4, -1, -1}));
  EXPECT_EQ(im, (std::vector<float>{2, 6, -1, -1}));
}

// The division by n, for powers of two and other counts, on values spread
// over the whole float range, against the literal quotient.
TEST(LayoutTest, ArrangeFour1DataDividesExactly) {
  for (int n : {1, 2, 4, 16, 64, 1024, 4096, 3, 100, 1000}) {
    auto src = testing::RandomWideFloats(size_t(2 * n + 1), uint32_t(n), 126);
    src[1] = 1e-45f;  // the smallest subnormal
    std::vector<float> re(n), im(n);
    ArrangeFour1Data(n, src.data(), re.data(), im.data());
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(re[i]),
                std::bit_cast<uint32_t>(static_cast<float>(src[2 * i + 1] / double(n))))
          << n << " " << i;
      ASSERT_EQ(std::bit_cast<uint32_t>(im[i]),
                std::bit_cast<uint32_t>(static_cast<float>(src[2 * i + 2] / double(n))))
          << n << " " << i;
    }
  }
}

// Every placement of the target against the source inside one buffer, the
// overlaps from below and above included, against the literal descending copy.
TEST(LayoutTest, PrepareFour1DataFollowsTheDescendingCopy) {
  const int n = 9;
  // The source sits at 10..18 and the target at to + 1 .. to + 9, so every to from 1 to 18
  // overlaps it from below or above.
  for (int to = 0; to <= 21; ++to) {
    std::vector<float> got(32), want(32);
    for (int i = 0; i < 32; ++i) got[i] = want[i] = static_cast<float>(i);
    PrepareFour1Data(n, got.data() + 10, got.data() + to);
    for (int i = n - 1; i >= 0; --i) want[to + i + 1] = want[10 + i];
    EXPECT_EQ(got, want) << "target at " << to;
  }
}

TEST(LayoutTest, AmpltSpectrumTable) {
  struct Case {
    float re, im, amplitude, phase;
  };
  // Amplitude goes to re and phase in degrees to im. The table expects (−1,1) and (1,−1) both to
  // give −45, and (0,0) to give 90.
  const std::vector<Case> cases = {
      {0, 0, 0, 90},
      {-1, 0, 1, 0},
      {0, -1, 1, 90},
      {3, 4, 5, 53.130102f},
      {-1, 1, std::sqrt(2.0f), -45},
      {1, -1, std::sqrt(2.0f), -45},
      {-2, -2, std::sqrt(8.0f), 45},
  };
  for (const auto& c : cases) {
    float re[2] = {c.re, 7}, im[2] = {c.im, 7};
    AmpltSpectrum(1, re, im);
    EXPECT_FLOAT_EQ(re[0], c.amplitude) << c.re << "," << c.im;
    EXPECT_FLOAT_EQ(im[0], c.phase) << c.re << "," << c.im;
    EXPECT_EQ(re[1], 7.0f);
    EXPECT_EQ(im[1], 7.0f);
  }
}

TEST(LayoutTest, FastDataFactorsTable) {
  struct Case {
    int window;
    float factor;
  };
  const std::vector<Case> cases = {{0, 1.0f}, {1, 2.0f}, {2, 1.8518518f}, {3, 3.5579097f},
                                   {4, 1.0f}, {5, 1.0f}, {6, 1.0f},       {-1, 1.0f}};
  for (const auto& c : cases) {
    // Values (3,4), (0,-2), (6,8) over n = 3: amplitudes 5/3, 2/3, 10/3.
    std::vector<float> d = {-99, 3, 4, 0, -2, 6, 8};
    float max = -1;
    // Turns the one-based pairs into amplitudes over n, times the window factor, written to
    // d[0..n−1], and returns the largest in max. Windows 4, 5, 6 and −1 take factor 1 here.
    FastData(d.data(), 3, c.window, max);
    const std::vector<double> want = {5.0 / 3, 2.0 / 3, 10.0 / 3};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(d[i], static_cast<float>(want[i] * c.factor)) << c.window << " " << i;
    EXPECT_EQ(max, static_cast<float>(want[2] * c.factor)) << c.window;
    EXPECT_EQ(d[3], 0.0f);  // beyond n untouched
  }
  float max = -1;
  // With null data, max must come back as 0.
  FastData(nullptr, 4, 1, max);
  EXPECT_EQ(max, 0.0f);
}

}  // namespace
}  // namespace vandrel
