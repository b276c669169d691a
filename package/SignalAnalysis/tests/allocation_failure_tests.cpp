// A failed allocation surfaces as EOutOfMemory: the FIR design does not take
// it for settings it refuses. The program's array allocations fail on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/Exceptions.h"

namespace {

bool gFailArrays = false;

}  // namespace

// Every new[] of the program, the package's included, comes here.
void* operator new[](std::size_t Size) {
  if (gFailArrays) throw std::bad_alloc();
  if (void* p = std::malloc(Size == 0 ? 1 : Size)) return p;
  throw std::bad_alloc();
}

void operator delete[](void* P) noexcept {
  std::free(P);
}

void operator delete[](void* P, std::size_t) noexcept {
  std::free(P);
}

namespace vandrel {
namespace {

struct TFailingArrays {
  TFailingArrays() { gFailArrays = true; }
  ~TFailingArrays() { gFailArrays = false; }
};

std::vector<float> TapsOf(const TFIRFilterAnalysis& Filter) {
  const float* h = Filter.Taps()->Data();
  return std::vector<float>(h, h + Filter.Taps()->Length());
}

TEST(AllocationFailureTest, FirDesignRaisesOutOfMemoryAndKeepsTheLastDesign) {
  TSpectrumPoint point(nullptr);
  point.SetLength(1024);
  point.SetSampleTime(1.0f);
  TFIRAnalysis filter(nullptr);
  filter.SetMPoint(&point);
  filter.SetCenterFrequency(100);
  filter.SetBandwidth(50);
  filter.SetTransitionBW1(10);
  ASSERT_EQ(filter.FilterLength(), 372);
  const std::vector<float> taps = TapsOf(filter);

  {
    const TFailingArrays failing;
    // A wider transition band needs fewer taps: new storage for them.
    EXPECT_THROW(filter.SetTransitionBW1(20), EOutOfMemory);
    EXPECT_THROW(filter.ApplyChanges(), EOutOfMemory);
  }
  EXPECT_EQ(filter.FilterLength(), 372);
  EXPECT_EQ(TapsOf(filter), taps);
  filter.ApplyChanges();  // with memory again, the new band is designed
  EXPECT_LT(filter.FilterLength(), 372);
}

}  // namespace
}  // namespace vandrel
