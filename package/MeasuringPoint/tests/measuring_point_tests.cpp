/*
 * Tests the spectrum and time measuring points: their defaults, the spectrum point's power-of-two
 * rounding and its rejected lengths, and how both axes follow from length and sample time. It also
 * covers when re-timing happens and whether it keeps the samples, the published property table,
 * and cleanup by the owner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vandrel/MeasuringPoint.h"

namespace vandrel {
namespace {

// A new point starts with length 0 and sample time 0, active and not dirty, with both buffers
// created but the time signal still empty.
TEST(SpectrumPointTest, CreateGivesDefaults) {
  TSpectrumPoint p(nullptr);
  EXPECT_EQ(p.Length(), 0);
  EXPECT_EQ(p.SampleTime(), 0.0f);
  EXPECT_TRUE(p.Active());
  EXPECT_FALSE(p.Dirty());
  EXPECT_EQ(p.SensorUnits(), "");
  ASSERT_NE(p.Spectrum(), nullptr);
  ASSERT_NE(p.TimeSignal(), nullptr);
  EXPECT_EQ(p.TimeSignal()->Length(), 0);
  EXPECT_EQ(p.ClassName(), "TSpectrumPoint");
}

// Each request rounds up to the next power of two. Anything above 200000000, INT32_MAX included,
// is first clamped there and so lands on 2^28 = 268435456.
TEST(SpectrumPointTest, LengthRoundsUpToPowersOfTwo) {
  const std::pair<int32_t, int32_t> cases[] = {{1000, 1024},
                                               {1024, 1024},
                                               {1025, 2048},
                                               {1, 1},
                                               {2, 2},
                                               {3, 4},
                                               {5, 8},
                                               {6, 8},
                                               {7, 8},
                                               {65537, 131072},
                                               {200000000, 268435456},
                                               {200000001, 268435456},
                                               {INT32_MAX, 268435456},
                                               {134217728, 134217728},
                                               {134217729, 268435456}};
  for (auto [request, expected] : cases) {
    TSpectrumPoint p(nullptr);
    p.SetLength(request);
    EXPECT_EQ(p.Length(), expected) << request;
  }
}

TEST(SpectrumPointTest, NonPositiveLengthRaisesAndChangesNothing) {
  TSpectrumPoint p(nullptr);
  p.SetLength(64);
  p.SetSampleTime(1);
  EXPECT_THROW(p.SetLength(0), EZeroDivide);
  EXPECT_THROW(p.SetLength(-3), EInvalidOp);
  // INT32_MIN takes the negative branch, so this passes only while EInvalidOp can be caught as
  // EMathError.
  EXPECT_THROW(p.SetLength(INT32_MIN), EMathError);
  EXPECT_EQ(p.Length(), 64);
  EXPECT_EQ(p.TimeSignal()->Length(), 64);
  EXPECT_EQ(p.Spectrum()->Length(), 32);
}

TEST(SpectrumPointTest, TimingInvariants) {
  TSpectrumPoint p(nullptr);
  p.SetLength(1024);
  p.SetSampleTime(0.5f);
  const TTImeSignal& ts = *p.TimeSignal();
  const TSpectrum& sp = *p.Spectrum();
  EXPECT_EQ(ts.Length(), 1024);
  EXPECT_EQ(ts.MinX(), 0.0f);
  EXPECT_EQ(ts.MaxX(), 0.5f);
  EXPECT_EQ(ts.SampleLength(), 0.5f);
  // 1024 samples over 0.5 give 2048 per unit. The spectrum's 512 lines reach half of that, 1024,
  // so each line spans 2.
  EXPECT_EQ(ts.SampleFrequency(), 2048.0f);
  EXPECT_EQ(sp.Length(), 512);
  EXPECT_EQ(sp.MinX(), 0.0f);
  EXPECT_EQ(sp.MaxX(), 1024.0f);
  EXPECT_EQ(sp.MaxX() / sp.Length(), 2.0f);
}

TEST(SpectrumPointTest, TimingWithAnInexactSpan) {
  TSpectrumPoint p(nullptr);
  p.SetSampleTime(0.1f);
  p.SetLength(4096);
  // 0.1f is not exact in binary, so the expectations widen it to double and round the quotient to
  // float once, as the spectrum's MaxX computation does.
  const double t = 0.1f;
  EXPECT_EQ(p.TimeSignal()->SampleFrequency(), static_cast<float>(4096 / t));
  EXPECT_EQ(p.Spectrum()->MaxX(), static_cast<float>(4096 / 2.0 / t));
}

TEST(SpectrumPointTest, LengthOneHasNoSpectralLines) {
  TSpectrumPoint p(nullptr);
  p.SetLength(1);
  p.SetSampleTime(1);
  EXPECT_EQ(p.TimeSignal()->Length(), 1);
  // 1 / 2.0 + 0.1 truncates to 0 lines, while MaxX is still 1 / 2 / 1 = 0.5.
  EXPECT_EQ(p.Spectrum()->Length(), 0);
  EXPECT_EQ(p.Spectrum()->MaxX(), 0.5f);
}

TEST(SpectrumPointTest, TimingWaitsForBothLengthAndSampleTime) {
  TSpectrumPoint p(nullptr);
  p.SetLength(256);
  // Length alone does not re-time: both buffers stay empty until the sample time is also set.
  EXPECT_EQ(p.TimeSignal()->Length(), 0);
  EXPECT_EQ(p.Spectrum()->Length(), 0);
  p.SetSampleTime(0.5f);
  EXPECT_EQ(p.TimeSignal()->Length(), 256);
  EXPECT_EQ(p.Spectrum()->Length(), 128);
}

TEST(SpectrumPointTest, RetimingKeepsOrClearsSamples) {
  TSpectrumPoint p(nullptr);
  p.SetLength(16);
  p.SetSampleTime(1);
  p.TimeSignal()->Data()[3] = 7;
  p.SetLength(16);  // same length: re-timed, samples kept
  EXPECT_EQ(p.TimeSignal()->Data()[3], 7.0f);
  p.SetSampleTime(2);  // new span: axes rescaled, samples kept
  EXPECT_EQ(p.TimeSignal()->Data()[3], 7.0f);
  EXPECT_EQ(p.TimeSignal()->MaxX(), 2.0f);
  // With span 2, the 16 samples give 16 / 2 = 8 per unit and a spectrum MaxX of 16 / 2 / 2 = 4.
  EXPECT_EQ(p.TimeSignal()->SampleFrequency(), 8.0f);
  EXPECT_EQ(p.Spectrum()->MaxX(), 4.0f);
  p.SetLength(32);  // new length: cleared
  EXPECT_EQ(p.TimeSignal()->Data()[3], 0.0f);
}

TEST(SpectrumPointTest, BadSampleTimeIsStoredWithoutRetiming) {
  for (float bad : {-1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    TSpectrumPoint p(nullptr);
    p.SetLength(16);
    p.SetSampleTime(1);
    // A negative, zero or NaN sample time is kept as given, but the axes still show the last good
    // timing: MaxX 1 and a spectrum MaxX of 16 / 2 / 1 = 8.
    p.SetSampleTime(bad);
    if (std::isnan(bad))
      EXPECT_TRUE(std::isnan(p.SampleTime()));
    else
      EXPECT_EQ(p.SampleTime(), bad);
    EXPECT_EQ(p.TimeSignal()->MaxX(), 1.0f);
    EXPECT_EQ(p.Spectrum()->MaxX(), 8.0f);
  }
}

TEST(TimePointTest, KeepsLengthAndTimesItsSignal) {
  TTimePoint p(nullptr);
  EXPECT_EQ(p.Spectrum(), nullptr);
  // The time point keeps 1000 unrounded and, with span 2, gets a sample frequency of 1000 / 2 =
  // 500.
  p.SetLength(1000);
  EXPECT_EQ(p.Length(), 1000);
  p.SetSampleTime(2);
  const TTImeSignal& ts = *p.TimeSignal();
  EXPECT_EQ(ts.Length(), 1000);
  EXPECT_EQ(ts.MaxX(), 2.0f);
  EXPECT_EQ(ts.SampleLength(), 2.0f);
  EXPECT_EQ(ts.SampleFrequency(), 500.0f);
}

TEST(TimePointTest, NonPositiveLengthIsStoredWithoutRetiming) {
  TTimePoint p(nullptr);
  p.SetLength(100);
  p.SetSampleTime(1);
  // 0 and then -7 are stored as the length, but the signal keeps its 100 samples because no
  // re-timing happens.
  p.SetLength(0);
  EXPECT_EQ(p.Length(), 0);
  EXPECT_EQ(p.TimeSignal()->Length(), 100);
  p.SetLength(-7);
  EXPECT_EQ(p.Length(), -7);
  EXPECT_EQ(p.TimeSignal()->Length(), 100);
}

TEST(MeasuringPointTest, PublishedPropertiesInOrderWithDefaults) {
  const auto props = TSpectrumPoint::StaticClassInfo().Properties();
  std::vector<std::string> names;
  for (const TPropInfo* p : props) names.push_back(p->Name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"SensorUnits", "Length", "SampleTime", "Active", "Dirty"}));

  TTimePoint tp(nullptr);
  const TClassInfo& info = tp.ClassInfo();
  EXPECT_EQ(info.Name, "TTimePoint");
  EXPECT_TRUE(info.InheritsFrom(TMeasuringPoint::StaticClassInfo()));
  EXPECT_FALSE(info.FindProperty("Length")->IsStored(tp)) << "Length 0 equals its default";
  EXPECT_TRUE(info.FindProperty("SampleTime")->IsStored(tp)) << "no default: always stored";
  // Lookup by name ignores case, so "length" finds Length. Once the value differs from its default
  // of 0, it is stored.
  info.FindProperty("length")->Set(tp, TPropValue(int32_t{1000}));
  EXPECT_EQ(tp.Length(), 1000);
  EXPECT_TRUE(info.FindProperty("Length")->IsStored(tp));
  info.FindProperty("SensorUnits")->Set(tp, TPropValue(std::string("g")));
  EXPECT_EQ(std::get<std::string>(info.FindProperty("SensorUnits")->Get(tp)), "g");
  EXPECT_FALSE(TMeasuringPoint::StaticClassInfo().Factory) << "abstract: not creatable by name";
  ASSERT_TRUE(TSpectrumPoint::StaticClassInfo().Factory);
}

TEST(MeasuringPointTest, OwnerDestroysPoints) {
  // Deleting the owner must destroy both registered points and their buffers; ComponentCount
  // confirms that both were registered.
  auto* owner = new TComponent(nullptr);
  auto* sp = new TSpectrumPoint(owner);
  auto* tp = new TTimePoint(owner);
  sp->SetLength(1 << 12);
  sp->SetSampleTime(1);
  tp->SetLength(100);
  tp->SetSampleTime(1);
  EXPECT_EQ(owner->ComponentCount(), 2);
  delete owner;  // leak checkers see no buffer left behind
}

}  // namespace
}  // namespace vandrel
