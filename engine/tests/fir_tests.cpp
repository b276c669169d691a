// FIR filtering against a direct upsample-convolve-downsample computed in
// double, the record's layout and lifecycle, and every check of the failure
// table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ReportCapture.h"
#include "dsp/kvx.h"
#include "kvxfirh.h"
#include "vandrel/testing/RandomVectors.h"

namespace {

struct Rate {
  int32_t up, upPhase, down, downPhase;
};

using vandrel::testing::RandomFloats;

// Floor division for a positive divisor b: for negative a it rounds toward minus infinity rather
// than toward zero. For example, FloorDiv(-1, 3) = -((1 + 2) / 3) = -1 and FloorDiv(-3, 3) = -1.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Output o of the stream is v[downPhase + o * down], v = h * w, w the input
// upsampled by up with input a at a * up + upPhase; the inputs before the
// stream are hist (oldest first), then zeros. The products are summed from the
// oldest sample to the newest in double, the order the engine promises, so
// the engine must match bit for bit.
std::vector<float> Reference(const std::vector<float>& h, const std::vector<float>& hist,
                             const std::vector<float>& x, Rate r, int64_t outputs) {
  // n is the tap count and d the number of history samples that come before x[0].
  const int64_t n = static_cast<int64_t>(h.size()), d = static_cast<int64_t>(hist.size());
  std::vector<float> y(outputs);
  for (int64_t o = 0; o < outputs; ++o) {
    const int64_t s = r.downPhase + o * r.down;
    double acc = 0.0;
    // Tap i meets the sample i steps back, so walking i down from n - 1 adds the oldest product
    // first. The bit-exact comparison depends on this order.
    for (int64_t i = n - 1; i >= 0; --i) {
      // pos is the index in the upsampled stream w, shifted so that input a lands at a multiple of
      // up. For example, with up 3, upPhase 2, s = 5 and i = 0, pos = 3 gives a = 1.
      const int64_t pos = s - i - r.upPhase;
      // A nonzero remainder means w holds an inserted zero there. This also holds for negative
      // pos, whose remainder is negative or zero.
      if (pos % r.up != 0) continue;
      const int64_t a = FloorDiv(pos, r.up);
      float xv = 0.0f;
      // a = -1 reads hist[d - 1], the newest history sample. Positions older than d samples read
      // zero. x.at throws if an output reaches past the supplied input.
      if (a >= 0)
        xv = x.at(a);
      else if (a >= -d)
        xv = hist[d + a];
      acc += static_cast<double>(h[i]) * static_cast<double>(xv);
    }
    // The double sum is rounded to float once per output.
    y[o] = static_cast<float>(acc);
  }
  return y;
}

// Single-rate filters keep n - 1 past inputs. Any resampling filter keeps ceil(n / up). For
// example, n 7 and up 3 give 3; n 2 and up 5 give 1; n 3 with up 1 and down 6000000 gives 3.
int64_t HistoryLength(int64_t n, Rate r) {
  return (r.up > 1 || r.down > 1) ? (r.up + n - 1) / r.up : n - 1;
}

// The single-rate entry is used only when both factors are 1, so the phases are never passed to
// it. A null dlyl asks for a zeroed history.
void Init(FirState& st, const std::vector<float>& h, const float* dlyl, Rate r) {
  if (r.up == 1 && r.down == 1)
    kvxsFirInit(h.data(), static_cast<int32_t>(h.size()), dlyl, &st);
  else
    kvxsFirInitMr(h.data(), static_cast<int32_t>(h.size()), dlyl, r.up, r.upPhase, r.down,
                  r.downPhase, &st);
}

// Runs x through blocks of the given iteration counts (cycling) and returns
// all outputs.
std::vector<float> RunBlocks(FirState& st, const std::vector<float>& x, Rate r,
                             const std::vector<int32_t>& blocks) {
  // Each iteration consumes down inputs and yields up outputs. The loop stops once fewer than down
  // inputs remain.
  std::vector<float> y;
  size_t pos = 0;
  for (size_t b = 0; pos + r.down <= x.size(); ++b) {
    // Block sizes cycle through the list. Each is clamped to the whole iterations left, so {1000}
    // with down 2 and 1400 inputs runs one block of 700.
    int32_t iters = blocks[b % blocks.size()];
    iters = std::min<int32_t>(iters, static_cast<int32_t>((x.size() - pos) / r.down));
    std::vector<float> in(x.begin() + pos, x.begin() + pos + size_t(iters) * r.down);
    // One sentinel float past the block's up * iters outputs catches any write beyond them.
    std::vector<float> out(size_t(iters) * r.up + 1, 12345.0f);
    kvxsbFir(&st, in.data(), out.data(), iters);
    EXPECT_EQ(out.back(), 12345.0f) << "wrote past the block's outputs";
    y.insert(y.end(), out.begin(), out.end() - 1);
    pos += size_t(iters) * r.down;
  }
  return y;
}

// The floats must be equal exactly. The ASSERTs end this helper at the first size or value
// mismatch.
void ExpectSame(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "output " << i;
}

TEST(FirBlocks, MatchDirectComputationAcrossRatesTapsAndBlocks) {
  // Rates include phases at their largest allowed values (up - 1, down - 1), and include pure up-
  // and pure down-sampling. That gives 9 rates × 6 tap counts × 3 block plans = 162 runs.
  const std::vector<Rate> rates = {{1, 0, 1, 0}, {3, 0, 2, 0}, {3, 2, 2, 1},
                                   {2, 1, 3, 2}, {1, 0, 4, 3}, {4, 1, 1, 0},
                                   {5, 3, 7, 6}, {2, 0, 2, 1}, {7, 6, 1, 0}};
  const std::vector<int32_t> tapCounts = {1, 2, 9, 37, 130, 372};
  const std::vector<std::vector<int32_t>> blockSets = {{1000}, {1, 3, 200, 7, 61, 2}, {130, 129}};
  // The seed advances per vector, so every run filters different taps and input.
  uint32_t seed = 1;
  for (const Rate& r : rates)
    for (int32_t n : tapCounts)
      for (const auto& blocks : blockSets) {
        SCOPED_TRACE(::testing::Message() << "up " << r.up << "/" << r.upPhase << " down " << r.down
                                          << "/" << r.downPhase << " taps " << n);
        const auto h = RandomFloats(n, seed++);
        // down × 700 inputs make exactly 700 iterations whatever the block plan.
        const auto x = RandomFloats(size_t(r.down) * 700, seed++);
        FirState st{};
        Init(st, h, nullptr, r);
        const auto y = RunBlocks(st, x, r, blocks);
        const int64_t d = HistoryLength(n, r);
        // A filter set up with a null history must behave as if its d past inputs were zeros.
        ExpectSame(y, Reference(h, std::vector<float>(d, 0.0f), x, r, int64_t(y.size())));
        // After the blocks, the delay-line position is required to be back at the buffer's base.
        EXPECT_EQ(st.dlylPos, st.dlylBase);
        // The history is the last d inputs consumed.
        for (int64_t i = 0; i < d; ++i) ASSERT_EQ(st.dlylBase[i], x[x.size() - d + i]);
        kvxFirFree(&st);
      }
}

TEST(FirBlocks, GivenHistoryIsOldestFirst) {
  for (Rate r : {Rate{1, 0, 1, 0}, Rate{3, 1, 2, 0}, Rate{1, 0, 3, 1}}) {
    const auto h = RandomFloats(11, 5);
    const int64_t d = HistoryLength(11, r);
    // The history vector has exactly d samples, oldest first, as the engine takes it.
    const auto hist = RandomFloats(d, 6);
    const auto x = RandomFloats(size_t(r.down) * 50, 7);
    FirState st{};
    Init(st, h, hist.data(), r);
    const auto y = RunBlocks(st, x, r, {4, 9});
    ExpectSame(y, Reference(h, hist, x, r, int64_t(y.size())));
    kvxFirFree(&st);
  }
  // The first output of a single-rate filter meets dlyl[d - 1] as the newest
  // previous sample.
  const std::vector<float> h = {0.0f, 1.0f, 0.0f};
  const std::vector<float> hist = {5.0f, 7.0f};
  FirState st{};
  kvxsFirInit(h.data(), 3, hist.data(), &st);
  const float in[1] = {0.0f};
  float out[1];
  kvxsbFir(&st, in, out, 1);
  // h = {0, 1, 0} picks the sample one step back. In Reference, s = 0 and i = 1 give a = -1, which
  // reads hist[1] = 7.
  EXPECT_EQ(out[0], 7.0f);
  kvxFirFree(&st);
}

TEST(FirOneSample, MixedWithBlocksContinuesOneHistory) {
  for (int32_t n : {1, 5, 37, 200}) {
    const auto h = RandomFloats(n, 11);
    const auto x = RandomFloats(1200, 12);
    FirState st{};
    kvxsFirInit(h.data(), n, nullptr, &st);
    std::vector<float> y;
    size_t pos = 0;
    // Runs of single samples longer than the buffer's slack fold the history.
    const std::vector<std::pair<bool, size_t>> plan = {{false, 5},   {true, 3},  {false, 300},
                                                       {true, 50},   {false, 1}, {true, 1},
                                                       {false, 400}, {true, 440}};
    // true runs count samples in one block call; false feeds count samples one at a time through
    // kvxsFir. The counts sum to 1200, all of x.
    for (auto [block, count] : plan) {
      if (block) {
        std::vector<float> out(count);
        kvxsbFir(&st, x.data() + pos, out.data(), static_cast<int32_t>(count));
        y.insert(y.end(), out.begin(), out.end());
      } else {
        for (size_t i = 0; i < count; ++i) y.push_back(kvxsFir(&st, x[pos + i]));
      }
      pos += count;
    }
    ASSERT_EQ(pos, x.size());
    // Both paths share one history, so the interleaved outputs must equal a single pass over x.
    ExpectSame(
        y, Reference(h, std::vector<float>(n - 1, 0.0f), x, Rate{1, 0, 1, 0}, int64_t(x.size())));
    kvxFirFree(&st);
  }
}

TEST(FirOneSample, TwinsFollowTheSameSequence) {
  const auto h = RandomFloats(20, 3);
  const auto x = RandomFloats(300, 4);
  FirState a{}, b{};
  kvxsFirInit(h.data(), 20, nullptr, &a);
  dkvxsFirInit(h.data(), 20, nullptr, &b);
  // The twin entry points are fed the same samples and must agree on every output.
  for (float v : x) ASSERT_EQ(kvxsFir(&a, v), dkvxsFir(&b, v));
  std::vector<float> ya(64), yb(64);
  // These blocks continue each record's history; they do not restart it.
  kvxsbFir(&a, x.data(), ya.data(), 64);
  dkvxsbFir(&b, x.data(), yb.data(), 64);
  EXPECT_EQ(ya, yb);
  kvxFirFree(&a);
  dkvxFirFree(&b);
  // After dkvxFirFree, initMarker is null.
  EXPECT_EQ(b.initMarker, nullptr);
}

TEST(FirBlocks, SingleTapHasNoHistory) {
  const float h[1] = {0.5f};
  FirState st{};
  kvxsFirInit(h, 1, nullptr, &st);
  // One tap needs no past input. blockLen follows max(d, 127) + 1 = 128.
  EXPECT_EQ(st.dlylLen, 0);
  EXPECT_EQ(st.blockLen, 128);
  const auto x = RandomFloats(300, 9);
  std::vector<float> y(300);
  kvxsbFir(&st, x.data(), y.data(), 300);
  // Each output must be exactly x times the single coefficient.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i] * 0.5f);
  EXPECT_EQ(kvxsFir(&st, 3.0f), 1.5f);
  kvxFirFree(&st);
}

TEST(FirRecord, SingleRateLayout) {
  // The record's size is fixed at sixteen pointer widths.
  static_assert(sizeof(FirState) == 16 * sizeof(void*));
  const auto h = RandomFloats(300, 1);
  FirState st{};
  kvxsFirInit(h.data(), 300, nullptr, &st);
  EXPECT_EQ(st.initMarker, &st);
  EXPECT_EQ(st.isMultiRate, 0);
  EXPECT_EQ(st.upFactor, 1);
  EXPECT_EQ(st.downFactor, 1);
  EXPECT_EQ(st.tapsLen, 300);
  // 300 rounded down to a multiple of 8.
  EXPECT_EQ(st.tapsLen8, 296);
  EXPECT_EQ(st.dlylLen, 299);
  EXPECT_EQ(st.blockLen, 300);  // max(d, 127) + 1
  EXPECT_EQ(st.dlylLimit, st.dlylBase + 300);
  EXPECT_EQ(st.dlylPos, st.dlylBase);
  EXPECT_EQ(st.phases, nullptr);
  // Taps are stored in reverse, so h[0] sits last.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(st.storedTaps[299 - i], h[i]);
  // The same filter through the multi-rate entry with factors 1 and 1.
  FirState mr{};
  // Factors 1 and 1 through the multi-rate entry give a single-rate record, with no phase table.
  kvxsFirInitMr(h.data(), 300, nullptr, 1, 0, 1, 0, &mr);
  EXPECT_EQ(mr.isMultiRate, 0);
  EXPECT_EQ(mr.dlylLen, 299);
  EXPECT_EQ(mr.blockLen, 300);
  EXPECT_EQ(mr.phases, nullptr);
  const auto x = RandomFloats(1000, 2);
  std::vector<float> ya(1000), yb(1000);
  kvxsbFir(&st, x.data(), ya.data(), 1000);
  kvxsbFir(&mr, x.data(), yb.data(), 1000);
  EXPECT_EQ(ya, yb);
  kvxFirFree(&st);
  kvxFirFree(&mr);
}

TEST(FirRecord, MultiRatePhaseTable) {
  // n = 7, up 3, down 2: groups of 3, 2, 2 coefficients, d = 3, B = 128.
  const std::vector<float> h = {1, 2, 3, 4, 5, 6, 7};
  FirState st{};
  kvxsFirInitMr(h.data(), 7, nullptr, 3, 0, 2, 0, &st);
  EXPECT_EQ(st.isMultiRate, 1);
  EXPECT_EQ(st.dlylLen, 3);
  EXPECT_EQ(st.blockLen, 128);
  // Phase p serves outputs o with o mod 3 = p. Output o sits at s = 2o, and tap i meets an input
  // only when i ≡ s mod 3. So phase 1 (s = 2) uses group 2 and phase 2 (s = 4) uses group 1, as
  // tapBlock shows. tapOffset is where that group starts in storedTaps: group 1 at 3, group 2 at
  // 5.
  const FirPhase want[3] = {{0, 3, 1, 0}, {2, 2, 2, 5}, {1, 2, 3, 3}};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(st.phases[p].tapBlock, want[p].tapBlock) << p;
    EXPECT_EQ(st.phases[p].tapCount, want[p].tapCount) << p;
    EXPECT_EQ(st.phases[p].windowStart, want[p].windowStart) << p;
    EXPECT_EQ(st.phases[p].tapOffset, want[p].tapOffset) << p;
  }
  // Groups h[0], h[3], h[6] | h[1], h[4] | h[2], h[5], each reversed.
  const float stored[7] = {7, 4, 1, 5, 2, 6, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(st.storedTaps[i], stored[i]) << i;
  // Four iterations read 8 inputs and write 12 outputs; outputs 0, 3, 6, 9
  // come from phase 0 (coefficients h[0], h[3], h[6]).
  const std::vector<float> x = {1, 0, 0, 0, 0, 0, 0, 0};
  std::vector<float> y(13, -1.0f);
  // The 13th output slot is a sentinel that the four iterations must leave alone.
  kvxsbFir(&st, x.data(), y.data(), 4);
  const std::vector<float> want12 = Reference(h, {0, 0, 0}, x, Rate{3, 0, 2, 0}, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(y[i], want12[i]) << i;
  EXPECT_EQ(y[12], -1.0f);
  // An impulse: output o is h[2 o].
  const std::vector<float> impulse = {1, 3, 5, 7, 0, 0, 0, 0, 0, 0, 0, 0};
  // With a single impulse at input 0, outputs 0..3 are h[0], h[2], h[4], h[6]. Outputs 4 onward,
  // whose index 2o reaches past the seven taps, are zero.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(y[i], impulse[i]) << i;
  kvxFirFree(&st);
}

TEST(FirRecord, FewerTapsThanUpFactorGiveEmptyGroups) {
  const std::vector<float> h = {0.25f, -2.0f};
  // With only two taps and up 5, three of the five coefficient groups are empty. d = (5 + 2 - 1) /
  // 5 = 1.
  const Rate r{5, 2, 3, 1};
  FirState st{};
  Init(st, h, nullptr, r);
  const auto x = RandomFloats(90, 8);
  // 90 inputs with down 3 give 30 iterations, in blocks of 7 and 2 alternately.
  const auto y = RunBlocks(st, x, r, {7, 2});
  ExpectSame(y, Reference(h, {0.0f}, x, r, int64_t(y.size())));
  kvxFirFree(&st);
}

TEST(FirRecord, ReinitialisingReleasesAndAGarbageRecordIsNotFreed) {
  FirState st;
  std::memset(&st, 0xA5, sizeof st);  // never initialised: nothing to release
  const auto h = RandomFloats(40, 2);
  kvxsFirInit(h.data(), 40, nullptr, &st);
  kvxsFirInitMr(h.data(), 40, nullptr, 2, 1, 3, 0, &st);  // releases the first filter
  EXPECT_EQ(st.isMultiRate, 1);
  // Going back to single rate leaves no phase table.
  kvxsFirInit(h.data(), 10, nullptr, &st);
  EXPECT_EQ(st.phases, nullptr);
  kvxFirFree(&st);
}

TEST(FirRecord, HugeDecimationTakesTheStridedPath) {
  // Splitting a stream this coarse into residues would need too much work
  // memory; the filter reads the caller's array with a stride instead.
  const Rate r{1, 0, 6000000, 5999999};
  const std::vector<float> h = {0.5f, 0.25f, 2.0f};
  // Two iterations need 2 × down inputs. The loop scatters nonzero values through the array
  // besides the samples set explicitly.
  std::vector<float> x(size_t(r.down) * 2);
  for (size_t i = 0; i < x.size(); i += 999983) x[i] = static_cast<float>(i % 7) - 3.0f;
  x[5999999] = 1.0f;
  x[5999998] = 4.0f;
  x[11999999] = -3.0f;
  FirState st{};
  Init(st, h, nullptr, r);
  ASSERT_EQ(st.initMarker, &st);
  std::vector<float> y(2);
  kvxsbFir(&st, x.data(), y.data(), 2);
  // Output 0 sits at input 5999999 and output 1 at 11999999. Each depends only on the three inputs
  // ending there, with three zeros of history before the stream.
  ExpectSame(y, Reference(h, std::vector<float>(3, 0.0f), x, r, 2));
  kvxFirFree(&st);
}

// ---- failure table ------------------------------------------------------

class FirChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each check starts from a valid 4-tap filter. Its bytes are saved so that ExpectUnchanged can
    // tell whether a refused call wrote to the record.
    kvxsFirInit(h_.data(), 4, nullptr, &st_);
    std::memcpy(&saved_, &st_, sizeof st_);
  }
  void TearDown() override {
    // The record is freed only while it marks itself initialised, since some tests free it
    // themselves or leave it uninitialised.
    if (st_.initMarker == &st_) kvxFirFree(&st_);
  }
  void ExpectUnchanged() { EXPECT_EQ(std::memcmp(&saved_, &st_, sizeof st_), 0); }

  std::vector<float> h_ = {1, 2, 3, 4};
  FirState st_{}, saved_{};
  ReportCapture capture_;
};

TEST_F(FirChecks, Init) {
  // A null record is reported as its own case.
  kvxsFirInit(h_.data(), 4, nullptr, nullptr);
  ExpectReport(capture_.take(), -5, "kvxsFirInit", "Null state pointer", "kvxfirh", 191);
  // A tap count of zero or below is refused and leaves the existing filter intact.
  for (int32_t len : {0, -1, INT32_MIN}) {
    kvxsFirInit(h_.data(), len, nullptr, &st_);
    ExpectReport(capture_.take(), -5, "kvxsFirInit", "Invalid value", "kvxfirh", 191);
  }
  ExpectUnchanged();
}

TEST_F(FirChecks, InitMr) {
  kvxsFirInitMr(h_.data(), 4, nullptr, 2, 0, 2, 0, nullptr);
  ExpectReport(capture_.take(), -5, "kvxsFirInitMr", "Null state pointer", "kvxfirh", 225);
  // The rows break one rule each: up ≥ 1, down ≥ 1, 0 ≤ upPhase < up, 0 ≤ downPhase < down, and
  // tapsLen ≥ 1.
  const int32_t bad[][5] = {
      // tapsLen, up, upPhase, down, downPhase
      {4, 0, 0, 1, 0}, {4, -2, 0, 1, 0}, {4, 1, 0, 0, 0}, {4, 1, 0, -1, 0}, {4, 2, -1, 1, 0},
      {4, 2, 2, 1, 0}, {4, 1, 0, 3, -1}, {4, 1, 0, 3, 3}, {0, 2, 0, 2, 0},  {-5, 1, 0, 1, 0},
  };
  for (const auto& b : bad) {
    kvxsFirInitMr(h_.data(), b[0], nullptr, b[1], b[2], b[3], b[4], &st_);
    ExpectReport(capture_.take(), -5, "kvxsFirInitMr", "Invalid value", "kvxfirh", 225);
  }
  ExpectUnchanged();
}

TEST_F(FirChecks, AllocationFailureLeavesTheRecordUninitialised) {
  // INT32_MAX taps, even with a null taps pointer, end in an allocation failure. The record is
  // then left with null buffers and no initialised marker.
  kvxsFirInit(nullptr, INT32_MAX, nullptr, &st_);
  ExpectReport(capture_.take(), -4, "kvxsFirInit", "Allocation failure", "kvxfirh", 191);
  EXPECT_NE(st_.initMarker, &st_);
  EXPECT_EQ(st_.storedTaps, nullptr);
  EXPECT_EQ(st_.dlylBase, nullptr);
  EXPECT_EQ(st_.phases, nullptr);

  // A decimation factor of INT32_MAX makes the multi-rate setup fail its allocation too.
  kvxsFirInitMr(h_.data(), 4, nullptr, 1, 0, INT32_MAX, 0, &st_);
  ExpectReport(capture_.take(), -4, "kvxsFirInitMr", "Allocation failure", "kvxfirh", 225);
  EXPECT_NE(st_.initMarker, &st_);
  EXPECT_EQ(kvxStatusGet(), StatusOutOfMemory);
}

TEST_F(FirChecks, InternalSteps) {
  kvxsFirSetTaps(h_.data(), nullptr);
  ExpectReport(capture_.take(), -5, "kvxsFirSetTaps", "Null state pointer", "kvxfirh", 260);
  kvxsFirSetDlyl(nullptr, nullptr);
  ExpectReport(capture_.take(), -5, "kvxsFirSetDlyl", "Null state pointer", "kvxfirh", 303);
  FirState fresh{};
  // A zeroed record is not initialised, because its marker does not point at itself.
  kvxsFirSetTaps(h_.data(), &fresh);
  ExpectReport(capture_.take(), -5, "kvxsFirSetTaps", "Must have been initialized", "kvxfirh", 260);
  kvxsFirSetDlyl(nullptr, &fresh);
  ExpectReport(capture_.take(), -5, "kvxsFirSetDlyl", "Must have been initialized", "kvxfirh", 303);
}

TEST_F(FirChecks, OneSample) {
  // A refused single-sample call returns 0.
  EXPECT_EQ(kvxsFir(nullptr, 1.0f), 0.0f);
  ExpectReport(capture_.take(), -5, "kvxsFir", "Null state pointer", "kvxfirh", 345);
  FirState fresh{};
  EXPECT_EQ(kvxsFir(&fresh, 1.0f), 0.0f);
  ExpectReport(capture_.take(), -5, "kvxsFir", "Must have been initialized", "kvxfirh", 345);
  ExpectUnchanged();
}

TEST_F(FirChecks, OneSampleRefusesAMultiRateFilter) {
  FirState mr{};
  kvxsFirInitMr(h_.data(), 4, nullptr, 3, 0, 2, 0, &mr);
  FirState before;
  std::memcpy(&before, &mr, sizeof mr);
  // This copies the whole delay buffer, the history plus the block space, to show the refused call
  // leaves it alone.
  std::vector<float> history(mr.dlylBase, mr.dlylBase + mr.dlylLen + mr.blockLen);
  EXPECT_EQ(kvxsFir(&mr, 9.0f), 0.0f);
  ExpectReport(capture_.take(), -5, "kvxsFir", "Single-rate filter expected", "kvxfirh", 345);
  EXPECT_EQ(std::memcmp(&before, &mr, sizeof mr), 0);
  EXPECT_TRUE(std::equal(history.begin(), history.end(), mr.dlylBase));
  kvxFirFree(&mr);
}

TEST_F(FirChecks, Block) {
  // Every refused block call must leave both the output and the record as they were.
  std::vector<float> in(8, 1.0f), out(8, -7.0f);
  const std::vector<float> untouched = out;
  kvxsbFir(nullptr, in.data(), out.data(), 8);
  ExpectReport(capture_.take(), -5, "kvxsbFir", "Null state pointer", "kvxfirh", 381);
  FirState fresh{};
  kvxsbFir(&fresh, in.data(), out.data(), 8);
  ExpectReport(capture_.take(), -5, "kvxsbFir", "Must have been initialized", "kvxfirh", 381);
  kvxsbFir(&st_, nullptr, out.data(), 8);
  ExpectReport(capture_.take(), -5, "kvxsbFir", "Null buffer pointer", "kvxfirh", 381);
  kvxsbFir(&st_, in.data(), nullptr, 8);
  ExpectReport(capture_.take(), -5, "kvxsbFir", "Null buffer pointer", "kvxfirh", 381);
  // An iteration count of zero or below is refused.
  for (int32_t iters : {0, -3}) {
    kvxsbFir(&st_, in.data(), out.data(), iters);
    ExpectReport(capture_.take(), -5, "kvxsbFir", "Invalid value", "kvxfirh", 381);
  }
  EXPECT_EQ(out, untouched);
  ExpectUnchanged();
}

TEST_F(FirChecks, FreeAndUseAfterFree) {
  kvxFirFree(nullptr);
  ExpectReport(capture_.take(), -5, "kvxFirkvxFree", "Null state pointer", "kvxfirh", 479);
  FirState fresh{};
  kvxFirFree(&fresh);
  ExpectReport(capture_.take(), -5, "kvxFirkvxFree", "Must have been initialized", "kvxfirh", 481);

  // The first free of a live filter reports nothing. After it the record counts as uninitialised,
  // so using it or freeing it again is refused.
  kvxFirFree(&st_);
  EXPECT_TRUE(capture_.all().empty());
  float in[2] = {1, 2}, out[2] = {0, 0};
  kvxsbFir(&st_, in, out, 2);
  ExpectReport(capture_.take(), -5, "kvxsbFir", "Must have been initialized", "kvxfirh", 381);
  kvxsFir(&st_, 1.0f);
  ExpectReport(capture_.take(), -5, "kvxsFir", "Must have been initialized", "kvxfirh", 345);
  kvxFirFree(&st_);
  ExpectReport(capture_.take(), -5, "kvxFirkvxFree", "Must have been initialized", "kvxfirh", 481);
}

}  // namespace
