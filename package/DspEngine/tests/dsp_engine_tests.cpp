// The package's view of the engine: the flag set's bit patterns, and the nine
// entry points called through the package's own declarations and records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vandrel/DspEngine.h"

namespace vandrel {
namespace {

// Each ordinal i maps to bit 1 << i. KVX_Forw is element 0 and KVX_OutRCPack element 8, so
// together they give 1 + 256 = 257, and KVX_Inv plus KVX_OutRCPerm give 2 + 512 = 514.
TEST(KvxFourierTrOptions, ElementIIsBitI) {
  using enum TKvxFourierTrOption;  // the ordinals, not dsp/kvx.h's bit masks
  EXPECT_EQ((TKvxFourierTrOptions{KVX_Forw, KVX_OutRCPack}).Bits(), 257);
  const uint16_t want[16] = {1,   2,   4,    8,    16,   32,   64,    128,
                             256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
  for (int i = 0; i < 16; ++i) {
    const auto o = static_cast<TKvxFourierTrOption>(i);
    EXPECT_EQ(TKvxFourierTrOptions{o}.Bits(), want[i]) << i;
  }
  EXPECT_EQ(static_cast<int>(KVX_Bit11), 11);
  EXPECT_EQ(static_cast<int>(KVX_DoFastMMX), 15);
  TKvxFourierTrOptions s{KVX_Inv, KVX_NoScale};
  EXPECT_TRUE(s.Contains(KVX_NoScale));
  s.Exclude(KVX_NoScale);
  EXPECT_EQ(s, TKvxFourierTrOptions{KVX_Inv});
  EXPECT_EQ((s + TKvxFourierTrOptions{KVX_OutRCPerm}).Bits(), 514);
  s.Include(static_cast<TKvxFourierTrOption>(40));  // not an element: ignored
  EXPECT_EQ(s.Bits(), 2);
}

// The taps are 0.5 and 0.25, with no initial delay values. The outputs are 0.5·2 = 1, 0.5·4 +
// 0.25·2 = 2.5 and 0.5·8 + 0.25·4 = 5. The single-sample call then yields 0.25·8 = 2 from the last
// input left in the delay line.
TEST(EngineBinding, FirThroughThePackageRecord) {
  FirState st;
  const std::vector<float> taps = {0.5f, 0.25f};
  kvxsFirInitMr(taps.data(), 2, nullptr, 1, 0, 1, 0, &st);
  // After initialization the record's marker points at the record itself, and kvxFirFree sets it
  // back to null.
  EXPECT_EQ(st.initMarker, &st);
  EXPECT_EQ(st.dlylLen, 1);
  const std::vector<float> in = {2, 4, 8};
  std::vector<float> out(3);
  kvxsbFir(&st, in.data(), out.data(), 3);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 2.5f, 5.0f}));
  EXPECT_EQ(kvxsFir(&st, 0.0f), 2.0f);
  kvxFirFree(&st);
  EXPECT_EQ(st.initMarker, nullptr);

  kvxsFirInit(taps.data(), 2, nullptr, &st);
  EXPECT_EQ(st.isMultiRate, 0);
  kvxFirFree(&st);
}

TEST(EngineBinding, GeneratorsThroughThePackageRecords) {
  UniformRandState u;
  kvxsRandUniInit(0.0f, 0.0f, 1.0f, &u);
  float v[2];
  kvxsbRandUni(&u, v, 1);
  EXPECT_NEAR(v[0], 0.0186961, 1e-7);

  GaussRandState g;
  kvxsRandGausInit(0.0f, 0.0f, 1.0f, &g);
  kvxsbRandGaus(&g, v, 1);
  EXPECT_NEAR(v[0], -0.030569, 1e-6);
  // One Gaussian draw leaves a second value held in spare, with haveSpare set.
  EXPECT_EQ(g.haveSpare, 1);
  EXPECT_NEAR(g.spare, 0.109710, 1e-6);
}

}  // namespace
}  // namespace vandrel
