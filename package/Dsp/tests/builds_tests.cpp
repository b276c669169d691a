// Every kernel of every processor build of the Dsp routines against the
// generic build, bit for bit, on random inputs whose sizes reach every vector
// tail; then the routines themselves with each build forced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../Kernels.h"
#include "dsp/kvxos.h"
#include "vandrel/Dsp.h"
#include "vandrel/testing/RandomVectors.h"

namespace vandrel {
namespace {

using dsp_detail::DspKernels;
using dsp_detail::kKernelBuilds;
using testing::RandomFloats;
using testing::RandomWideFloats;

// memcmp over the bytes distinguishes +0 from -0 and compares NaNs by their bits, unlike ==.
// Vectors of different sizes never match.
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Twiddle factors as the routines hold them: doubles on the unit circle, each
// duplicated pairwise (wr2[2k] == wr2[2k + 1]).
struct Twiddles {
  std::vector<double> re, im;
};
// count random angles become 2 × count doubles, each cosine and sine stored twice in adjacent
// slots.
Twiddles PairedTwiddles(size_t count, uint32_t seed) {
  const auto angle = RandomFloats(count, seed, -3.14f, 3.14f);
  Twiddles t{std::vector<double>(2 * count), std::vector<double>(2 * count)};
  for (size_t k = 0; k < count; ++k) {
    t.re[2 * k] = t.re[2 * k + 1] = std::cos(1.0000001 * angle[k]);
    t.im[2 * k] = t.im[2 * k + 1] = std::sin(1.0000001 * angle[k]);
  }
  return t;
}

// Widens each float to double.
std::vector<double> ToDoubles(const std::vector<float>& v) {
  return std::vector<double>(v.begin(), v.end());
}

// Out-of-range indices are rejected without changing the selection. The generic build can always
// be forced, and after any successful force Kernels() returns that build's table from
// kKernelBuilds.
TEST(DspKernelBuilds, ForcingFollowsTheMachine) {
  const int before = dsp_detail::KernelBuild();
  EXPECT_FALSE(dsp_detail::ForceKernelBuild(-1));
  EXPECT_FALSE(dsp_detail::ForceKernelBuild(KVXOS_BUILD_COUNT));
  EXPECT_EQ(dsp_detail::KernelBuild(), before);
  ASSERT_TRUE(dsp_detail::ForceKernelBuild(KVXOS_BUILD_GENERIC));
  EXPECT_STREQ(dsp_detail::Kernels().name, "generic");
  for (int b = 0; b < KVXOS_BUILD_COUNT; ++b) {
    if (!dsp_detail::ForceKernelBuild(b)) continue;
    EXPECT_EQ(&dsp_detail::Kernels(), kKernelBuilds[b]);
  }
  dsp_detail::ForceKernelBuild(before);
}

// One instance per build beside the generic one. A build the machine cannot
// run is skipped, not passed.
class DspBuild : public ::testing::TestWithParam<int> {
 protected:
  // The parameter build is forced only to learn whether it runs, and the prior build is restored
  // at once. TearDown restores it again after tests that force builds.
  void SetUp() override {
    before_ = dsp_detail::KernelBuild();
    if (!dsp_detail::ForceKernelBuild(GetParam()))
      GTEST_SKIP() << kKernelBuilds[GetParam()]->name << " cannot run on this machine";
    dsp_detail::ForceKernelBuild(before_);
  }
  void TearDown() override { dsp_detail::ForceKernelBuild(before_); }
  // These read the build table directly. Kernel tests therefore call both builds' functions side
  // by side without changing the global selection.
  const DspKernels& Generic() const { return *kKernelBuilds[KVXOS_BUILD_GENERIC]; }
  const DspKernels& Tested() const { return *kKernelBuilds[GetParam()]; }

  // Runs f with the generic build forced, then with the tested one: the
  // two results must agree bit for bit.
  template <class F>
  void ExpectSameThroughRoutines(F f, const std::string& what) {
    ASSERT_TRUE(dsp_detail::ForceKernelBuild(KVXOS_BUILD_GENERIC));
    const auto want = f();
    ASSERT_TRUE(dsp_detail::ForceKernelBuild(GetParam()));
    const auto got = f();
    EXPECT_TRUE(SameBits(want, got)) << what;
  }
  int before_ = KVXOS_BUILD_GENERIC;
};

// Each instance is named after the build's name field.
INSTANTIATE_TEST_SUITE_P(Package, DspBuild, ::testing::Values(KVXOS_BUILD_AVX2, KVXOS_BUILD_AVX512),
                         [](const auto& info) {
                           return std::string(kKernelBuilds[info.param]->name);
                         });

TEST_P(DspBuild, Four1StageMatchesGeneric) {
  struct Case {
    int64_t mmax, k0, kc, blocks;
  };
  // The first stage (kc == 1) pairs blocks, an odd count leaving a tail; the
  // later ones run whole stages and runs starting inside a half-block.
  const Case cases[] = {{2, 0, 1, 1},   {2, 0, 1, 2},   {2, 0, 1, 3},     {2, 0, 1, 8},
                        {4, 0, 2, 1},   {4, 0, 2, 5},   {8, 0, 4, 3},     {8, 2, 2, 2},
                        {64, 0, 32, 2}, {64, 8, 16, 3}, {512, 0, 256, 1}, {512, 128, 128, 2}};
  for (const Case& c : cases) {
    // n counts floats across all blocks; for example, {8,2,2,2} gives n = 32 and applies 2 twiddle
    // pairs starting from factor 2.
    const int64_t n = 2 * c.mmax * c.blocks;
    const auto data = RandomWideFloats(size_t(n), uint32_t(n + c.k0));
    const Twiddles w = PairedTwiddles(size_t(c.kc), uint32_t(c.mmax));
    auto want = data, got = data;
    Generic().four1Stage(want.data(), n, c.mmax, c.k0, c.kc, w.re.data(), w.im.data());
    Tested().four1Stage(got.data(), n, c.mmax, c.k0, c.kc, w.re.data(), w.im.data());
    EXPECT_TRUE(SameBits(want, got))
        << "mmax " << c.mmax << " k0 " << c.k0 << " kc " << c.kc << " blocks " << c.blocks;
  }
}

TEST_P(DspBuild, SeparateHalvesMatchesGeneric) {
  for (int64_t nc : {2, 4, 8, 16, 64, 1024}) {
    const auto data = RandomWideFloats(size_t(2 * nc + 1), uint32_t(nc));
    // The whole run of nc / 2 factors, and runs that start and end oddly so
    // that the vector pairs meet the middle and the scalar tail.
    const int64_t half = nc / 2;
    // The run lengths are clipped to half - k0, and empty runs are skipped. For example, with nc 8
    // and half 4 the runs are (0,4), (1,3), (0,3) and (1,2).
    const int64_t runs[][2] = {
        {0, half}, {1, half - 1}, {0, half / 2 + 1}, {half / 3, half / 3 + 1}};
    for (const auto& run : runs) {
      const int64_t k0 = run[0], len = std::min(run[1], half - k0);
      if (len <= 0) continue;
      const Twiddles w = PairedTwiddles(size_t(len), uint32_t(nc + k0));
      auto want = data, got = data;
      Generic().separateHalves(want.data(), nc, 0.5, -0.5, k0, len, w.re.data(), w.im.data());
      Tested().separateHalves(got.data(), nc, 0.5, -0.5, k0, len, w.re.data(), w.im.data());
      EXPECT_TRUE(SameBits(want, got)) << "nc " << nc << " k0 " << k0 << " len " << len;
      // The second call uses the opposite sign and runs on the data the first call already changed
      // in want and got, so the outputs are compared again after both calls.
      Generic().separateHalves(want.data(), nc, 0.5, 0.5, k0, len, w.re.data(), w.im.data());
      Tested().separateHalves(got.data(), nc, 0.5, 0.5, k0, len, w.re.data(), w.im.data());
      EXPECT_TRUE(SameBits(want, got)) << "inverse nc " << nc << " k0 " << k0 << " len " << len;
    }
  }
}

TEST_P(DspBuild, SweepsMatchGeneric) {
  for (int64_t count : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 512}) {
    const auto a = RandomWideFloats(size_t(4 * count), uint32_t(count));
    // One float table supplies the real factors in its first count values and the imaginary ones
    // in the next count. sweepCooly takes them as floats and sweepFFTJ as widened doubles.
    const auto tw = RandomFloats(size_t(2 * count), uint32_t(count + 1000));
    const auto twd = ToDoubles(tw);
    const float* twr = tw.data();
    const float* twi = tw.data() + count;
    auto want = a, got = a;
    auto quarters = [count](std::vector<float>& v) {
      return std::vector<float*>{v.data(), v.data() + count, v.data() + 2 * count,
                                 v.data() + 3 * count};
    };
    auto w = quarters(want), g = quarters(got);
    Generic().sweepFFTJ(count, w[0], w[1], w[2], w[3], twd.data(), twd.data() + count);
    Tested().sweepFFTJ(count, g[0], g[1], g[2], g[3], twd.data(), twd.data() + count);
    EXPECT_TRUE(SameBits(want, got)) << "sweepFFTJ count " << count;
    // sweepCooly runs on the output of sweepFFTJ, so a difference from the first kernel also
    // carries into this check.
    Generic().sweepCooly(count, w[0], w[1], w[2], w[3], twr, twi);
    Tested().sweepCooly(count, g[0], g[1], g[2], g[3], twr, twi);
    EXPECT_TRUE(SameBits(want, got)) << "sweepCooly count " << count;
  }
  for (int small = 0; small < 3; ++small) {
    // h = 1, 2, 4 matches FFTJ's half <= 4 path, which selects kernel countr_zero(h). The first n
    // = 2h × blocks floats are the real parts and the rest the imaginary parts.
    const int64_t h = int64_t{1} << small;
    for (int64_t blocks : {1, 2, 3, 5, 8, 13, 64}) {
      const auto a = RandomWideFloats(size_t(4 * h * blocks), uint32_t(blocks + 7 * h));
      const auto tw = ToDoubles(RandomFloats(size_t(2 * h), uint32_t(h)));
      auto want = a, got = a;
      const int64_t n = 2 * h * blocks;
      Generic().sweepFFTJSmall[small](blocks, want.data(), want.data() + n, tw.data(),
                                      tw.data() + h);
      Tested().sweepFFTJSmall[small](blocks, got.data(), got.data() + n, tw.data(), tw.data() + h);
      EXPECT_TRUE(SameBits(want, got)) << "sweepFFTJSmall H " << h << " blocks " << blocks;
    }
  }
}

TEST_P(DspBuild, CorrelationKernelsMatchGeneric) {
  const float inf = std::numeric_limits<float>::infinity();
  for (int64_t n : {1, 2, 3, 7, 8, 9, 17, 33, 127, 128, 129, 300}) {
    for (bool finite : {true, false}) {
      auto x = RandomWideFloats(size_t(n), uint32_t(n), 8);
      if (!finite) x[size_t(n / 2)] = n % 2 ? inf : std::nanf("");
      // Running sums start from random values and from -0, the value the
      // missing-partner terms change.
      auto r = RandomWideFloats(size_t(2 * n - 1), uint32_t(n + 1), 8);
      for (size_t k = 0; k < r.size(); k += 3) r[k] = -0.0f;

      auto want = r, got = r;
      Generic().autoCorrelationRows(n, x.data(), want.data());
      Tested().autoCorrelationRows(n, x.data(), got.data());
      EXPECT_TRUE(SameBits(want, got)) << "rows n " << n;

      // The lags in blocks as AutoCorrelation2 takes them, and one block
      // starting off the grid.
      want = r;
      got = r;
      for (int64_t lag0 : {int64_t{0}, int64_t{1}}) {
        // The first pass starts at lag 0 and the second at lag 1, off the block grid. The second
        // pass writes over the results of the first, so both orders of accumulation are compared.
        // The pointer lag0 + n - 1 maps lag 0 to r[n-1].
        for (; lag0 < n; lag0 += dsp_detail::kLagBlock) {
          const int64_t count = std::min(dsp_detail::kLagBlock, n - lag0);
          Generic().nonNegativeLags(n, x.data(), want.data() + lag0 + n - 1, lag0, count);
          Tested().nonNegativeLags(n, x.data(), got.data() + lag0 + n - 1, lag0, count);
        }
      }
      EXPECT_TRUE(SameBits(want, got)) << "non-negative lags n " << n;
      // The negative lags run in blocks from -(n-1), with each count clipped so that a block stops
      // before lag 0. The finite flag tells the kernel whether x holds an infinity or NaN.
      for (int64_t lag0 = -(n - 1); lag0 < 0; lag0 += dsp_detail::kLagBlock) {
        const int64_t count = std::min(dsp_detail::kLagBlock, -lag0);
        Generic().negativeLags(n, x.data(), want.data() + lag0 + n - 1, lag0, count, finite);
        Tested().negativeLags(n, x.data(), got.data() + lag0 + n - 1, lag0, count, finite);
      }
      EXPECT_TRUE(SameBits(want, got)) << "negative lags n " << n << " finite " << finite;
    }
  }
}

// The elementary functions on every tail length, and the window and phase
// kernels built on them, including the arguments where they special-case.
TEST_P(DspBuild, ElementaryKernelsMatchGeneric) {
  for (int64_t count : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 100, 1000}) {
    auto x = ToDoubles(RandomWideFloats(size_t(count), uint32_t(count), 24));
    // x[0] is -0 for odd counts and +inf for even ones, and x[2] is a NaN, so the special-case
    // arguments reach every tail length.
    x[0] = count % 2 ? -0.0 : std::numeric_limits<double>::infinity();
    if (count > 2) x[2] = std::nan("");
    const size_t len = static_cast<size_t>(count);
    std::vector<double> ws(len), wc(len), gs(len), gc(len);
    Generic().sinesCosines(count, x.data(), ws.data(), wc.data());
    Tested().sinesCosines(count, x.data(), gs.data(), gc.data());
    EXPECT_TRUE(SameBits(ws, gs) && SameBits(wc, gc)) << "sinesCosines " << count;
    Generic().cosines(count, x.data(), wc.data());
    Tested().cosines(count, x.data(), gc.data());
    EXPECT_TRUE(SameBits(wc, gc)) << "cosines " << count;
    Generic().arctangents(count, x.data(), wc.data());
    Tested().arctangents(count, x.data(), gc.data());
    EXPECT_TRUE(SameBits(wc, gc)) << "arctangents " << count;
    // Exponents across the whole range, over- and underflow included; the
    // logarithm of magnitudes, zero, negatives and subnormals.
    auto e = x;
    // Two of every three values are scaled down by 2^14 and every third is multiplied by 1e-10.
    // e[4] adds a large negative exponent.
    for (size_t k = 0; k < len; ++k) e[k] = k % 3 ? x[k] / 0x1p14 : x[k] * 1e-10;
    if (count > 4) e[4] = -0x1.7p9;
    Generic().exponentials(count, e.data(), wc.data());
    Tested().exponentials(count, e.data(), gc.data());
    EXPECT_TRUE(SameBits(wc, gc)) << "exponentials " << count;
    // Every fourth value starting at index 1 is shrunk by 2^-1060 into subnormal or zero
    // magnitudes. -1 and 0 are placed at indices 5 and 6.
    for (size_t k = 0; k < len; ++k)
      if (k % 4 == 1) e[k] = std::fabs(x[k]) * 0x1p-1060;
    if (count > 5) e[5] = -1.0;
    if (count > 6) e[6] = 0.0;
    Generic().logarithms10(count, e.data(), wc.data());
    Tested().logarithms10(count, e.data(), gc.data());
    EXPECT_TRUE(SameBits(wc, gc)) << "logarithms10 " << count;

    const auto samples = RandomWideFloats(size_t(count), uint32_t(count + 5));
    // 1, 2, 3 and 5 are the codes that WindowSignal routes to cosineWindow.
    for (int window : {1, 2, 3, 5}) {
      auto want = samples, got = samples;
      Generic().cosineWindow(window, count, want.data());
      Tested().cosineWindow(window, count, got.data());
      EXPECT_TRUE(SameBits(want, got)) << "window " << window << " n " << count;
    }
    auto re = RandomWideFloats(size_t(count), uint32_t(count + 6));
    auto im = RandomWideFloats(size_t(count), uint32_t(count + 7));
    re[0] = 0.0f;
    if (count > 1) im[1] = -0.0f;
    if (count > 3) re[3] = std::nanf("");
    auto wr = re, wi = im;
    Generic().amplitudePhase(count, wr.data(), wi.data());
    // The kernel works in place, so the generic build runs on the copies wr and wi while the
    // tested build overwrites re and im themselves.
    Tested().amplitudePhase(count, re.data(), im.data());
    EXPECT_TRUE(SameBits(wr, re) && SameBits(wi, im)) << "amplitudePhase " << count;
    const auto packed = RandomWideFloats(size_t(2 * count + 1), uint32_t(count + 8));
    Generic().arrangePairs(count, packed.data(), wr.data(), wi.data());
    Tested().arrangePairs(count, packed.data(), re.data(), im.data());
    EXPECT_TRUE(SameBits(wr, re) && SameBits(wi, im)) << "arrangePairs " << count;
  }
}

TEST_P(DspBuild, SeparateTwoMatchesGeneric) {
  // The sizes include 1 and even sizes that are not powers of two (6, 18, 514). Second arrays
  // filled with 7 show that any element one build leaves unwritten matches in the other build too.
  for (int64_t nc : {1, 2, 4, 6, 8, 18, 512, 514, 1024, 4096}) {
    auto in = RandomWideFloats(size_t(2 * nc + 2), uint32_t(nc + 40));
    if (nc > 2) in[3] = std::nanf("");
    auto w1 = in, g1 = in;
    std::vector<float> w2(in.size(), 7.0f), g2(w2);
    Generic().separateTwo(nc, w1.data(), w2.data());
    Tested().separateTwo(nc, g1.data(), g2.data());
    EXPECT_TRUE(SameBits(w1, g1) && SameBits(w2, g2)) << "separateTwo " << nc;
  }
}

TEST_P(DspBuild, TwiddleChainsMatchGeneric) {
  for (int count : {1, 2, 3, 7, 8, 9, 17}) {
    for (int64_t len : {1, 5, 64}) {
      const auto angle = ToDoubles(RandomFloats(size_t(count), uint32_t(count + len), -3.0f, 3.0f));
      std::vector<double> wpr(count), wpi(count), wr(count), wi(count);
      for (int c = 0; c < count; ++c) {
        // wpr = -2 sin²(θ/2) = cos θ - 1 and wpi = sin θ are the rotation increments. Each chain
        // starts at the angle 3θ.
        wpr[c] = -2.0 * std::sin(0.5 * angle[c]) * std::sin(0.5 * angle[c]);
        wpi[c] = std::sin(angle[c]);
        wr[c] = std::cos(3.0 * angle[c]);
        wi[c] = std::sin(3.0 * angle[c]);
      }
      // Chain c writes its u-th real value at c × stride + 2u and its imaginary value at the next
      // odd slot. A stride of 2 × len + 3 leaves unwritten gaps between chains.
      const int64_t stride = 2 * len + 3;
      std::vector<double> gr = wr, gi = wi, tr = wr, ti = wi;
      std::vector<double> goR(size_t(count * stride)), goI(goR.size()), toR(goR.size()),
          toI(goR.size());
      Generic().twiddleChains(count, len, wpr.data(), wpi.data(), gr.data(), gi.data(), goR.data(),
                              goI.data(), stride);
      Tested().twiddleChains(count, len, wpr.data(), wpi.data(), tr.data(), ti.data(), toR.data(),
                             toI.data(), stride);
      EXPECT_TRUE(SameBits(gr, tr) && SameBits(gi, ti) && SameBits(goR, toR) && SameBits(goI, toI))
          << count << " chains of " << len;
      // The scalar recurrence, literally, for the last chain.
      double r = wr[count - 1], i = wi[count - 1];
      for (int64_t u = 0; u < len; ++u) {
        EXPECT_EQ(goR[(count - 1) * stride + 2 * u], r);
        EXPECT_EQ(goI[(count - 1) * stride + 2 * u + 1], i);
        const double t = r;
        // The operations are in the recurrence's own order, so the comparison is exact. Afterwards
        // wr and wi must hold the value one step past the last stored one.
        r = r * wpr[count - 1] - i * wpi[count - 1] + r;
        i = i * wpr[count - 1] + t * wpi[count - 1] + i;
      }
      EXPECT_EQ(gr[count - 1], r);
      EXPECT_EQ(gi[count - 1], i);
    }
  }
}

// The routines that run the kernels, with the build forced: the blocked and
// unblocked stage order of Four1 (above and below 1024 floats), both
// directions, and the correlation's mirror shortcut and full path.
TEST_P(DspBuild, RoutinesMatchGeneric) {
  for (int n : {1, 2, 4, 8, 64, 512, 1024, 4096}) {
    // The 2n + 1 floats cover FFTCooly's one-based ranges, with re[1..n] taken from d and im[1..n]
    // ending at d[2n].
    const auto x = RandomWideFloats(size_t(2 * n + 1), uint32_t(n), 6);
    for (int sign : {1, -1}) {
      ExpectSameThroughRoutines(
          [&] {
            auto d = x;
            Four1(d.data(), n, sign);
            return d;
          },
          "Four1 " + std::to_string(n));
      ExpectSameThroughRoutines(
          [&] {
            auto d = x;
            FFTReal(d.data(), n, sign);
            return d;
          },
          "FFTReal " + std::to_string(n));
      ExpectSameThroughRoutines(
          [&] {
            auto d = x;
            FFTCooly(n, d.data(), d.data() + n, sign);
            return d;
          },
          "FFTCooly " + std::to_string(n));
    }
    ExpectSameThroughRoutines(
        [&] {
          auto d = x;
          FFTJ(n, d.data(), d.data() + n);
          return d;
        },
        "FFTJ " + std::to_string(n));
    ExpectSameThroughRoutines(
        [&] {
          std::vector<float> f(size_t(2 * n), 0.0f);
          // Dft's loops grow with n × 2n terms, so only n <= 64 is run. Above that, both results
          // are the zero fill.
          if (n <= 64) Dft(n, x.data(), f.data(), f.data() + n);
          return f;
        },
        "Dft " + std::to_string(n));
    ExpectSameThroughRoutines(
        [&] {
          // The output is split into two halves of 2n + 1 floats.
          std::vector<float> f(size_t(4 * n + 2));
          FFTtwo(x.data(), x.data() + n, f.data(), f.data() + 2 * n + 1, n);
          return f;
        },
        "FFTtwo " + std::to_string(n));
  }
  for (const std::vector<int>& dims :
       std::vector<std::vector<int>>{{1, 8}, {4, 8}, {2, 512}, {512, 4}, {2, 2, 128}}) {
    int total = 1;
    for (int s : dims) total *= s;
    const auto x = RandomWideFloats(size_t(2 * total + 1), uint32_t(total), 6);
    // The dimensions are one-based, so a leading 0 fills slot 0 ahead of the sizes.
    std::vector<int> nn = {0};
    nn.insert(nn.end(), dims.begin(), dims.end());
    for (int sign : {1, -1})
      ExpectSameThroughRoutines(
          [&] {
            auto d = x;
            FourN(d.data(), nn.data(), static_cast<int>(dims.size()), sign);
            return d;
          },
          "FourN " + std::to_string(total) + " dims " + std::to_string(dims.size()));
  }
  for (int n : {1, 5, 128, 129, 300, 1500}) {
    const auto x = RandomWideFloats(size_t(n), uint32_t(n), 8);
    ExpectSameThroughRoutines(
        [&] {
          auto d = x;
          WindowSignal(6, n, d.data());
          return d;
        },
        "exponential window " + std::to_string(n));
    for (uint8_t mode : {0, 1})
      ExpectSameThroughRoutines(
          [&] {
            std::vector<float> d(x.size());
            // Every ninth value is zero and the rest are magnitudes. No value is negative, so the
            // conversion clamps but never raises.
            for (size_t k = 0; k < d.size(); ++k) d[k] = k % 9 == 4 ? 0.0f : std::fabs(x[k]);
            SpectrumToDB(n, d.data(), 150, 3.5f, mode);
            return d;
          },
          "SpectrumToDB " + std::to_string(n) + " mode " + std::to_string(mode));
    ExpectSameThroughRoutines(
        [&] {
          std::vector<float> r(size_t(2 * n - 1), 0.0f);
          AutoCorrelation(n, x.data(), r.data());
          return r;
        },
        "AutoCorrelation " + std::to_string(n));
    // The output starts with both signs of zero, so a difference in how the builds accumulate onto
    // a zero shows in the sign bit.
    for (float start : {0.0f, -0.0f})
      ExpectSameThroughRoutines(
          [&] {
            std::vector<float> r(size_t(2 * n + 1), start);
            AutoCorrelation2(n, x.data(), r.data());
            return r;
          },
          "AutoCorrelation2 " + std::to_string(n));
  }
}

}  // namespace
}  // namespace vandrel
