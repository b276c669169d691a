// The choice of the processor build, and every kernel of every build against
// the generic one, bit for bit, on random inputs with every tail length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/kvx.h"
#include "dsp/kvxos.h"
#include "kvxarith.h"
#include "kvxbuildselect.h"
#include "vandrel/testing/RandomVectors.h"

namespace {

using vandrel::testing::RandomWideFloats;

// Compares bytes, so 0.0 against -0.0, or two different NaN payloads, count as different, which ==
// would not catch. Vectors of different sizes are never the same.
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Returns the highest-numbered supported build, because the builds are numbered by capability:
// generic 0, avx2 1, avx512 2.
int BestBuild() {
  int best = KVXOS_BUILD_GENERIC;
  for (int b = 0; b < KVXOS_BUILD_COUNT; ++b)
    if (kvxOsBuildSupported(b)) best = b;
  return best;
}

TEST(BuildChoice, NamesAndRequests) {
  struct Case {
    const char* text;
    int build;
  };
  // ParseName is case-sensitive ("AVX2" gives -1), and empty, unknown and null text all give -1.
  for (const Case& c : {Case{"generic", 0}, Case{"avx2", 1}, Case{"avx512", 2}, Case{"AVX2", -1},
                        Case{"", -1}, Case{"sse", -1}, Case{nullptr, -1}}) {
    EXPECT_EQ(kvx_build::ParseName(c.text), c.build) << (c.text ? c.text : "null");
    if (c.build >= 0) {
      EXPECT_STREQ(kvxOsBuildName(c.build), c.text);
    }
  }
  // Numbers outside 0..KVXOS_BUILD_COUNT - 1 are named by the empty string.
  EXPECT_STREQ(kvxOsBuildName(-1), "");
  EXPECT_STREQ(kvxOsBuildName(KVXOS_BUILD_COUNT), "");
  // A request lowers the build; one beyond the machine, or none, gets the best.
  EXPECT_EQ(kvx_build::Choose(KVXOS_BUILD_AVX512, KVXOS_BUILD_GENERIC), KVXOS_BUILD_GENERIC);
  // Choose(best, requested) returns the request when it does not exceed best, and best otherwise.
  // A request of -1 also gets best.
  EXPECT_EQ(kvx_build::Choose(KVXOS_BUILD_AVX512, KVXOS_BUILD_AVX2), KVXOS_BUILD_AVX2);
  EXPECT_EQ(kvx_build::Choose(KVXOS_BUILD_AVX2, KVXOS_BUILD_AVX512), KVXOS_BUILD_AVX2);
  EXPECT_EQ(kvx_build::Choose(KVXOS_BUILD_GENERIC, -1), KVXOS_BUILD_GENERIC);
  EXPECT_EQ(kvx_build::Choose(KVXOS_BUILD_AVX2, -1), KVXOS_BUILD_AVX2);
}

// This process started with whatever VANDREL_BUILD the run was given.
TEST(BuildChoice, StartsWithTheBestBuildOrTheRequestedOne) {
  // getenv returns null when the variable is unset; ParseName then gives -1, and Choose falls back
  // to the best build.
  const int want =
      kvx_build::Choose(BestBuild(), kvx_build::ParseName(std::getenv("VANDREL_BUILD")));
  EXPECT_EQ(kvxOsBuild(), want);
  EXPECT_STREQ(kvxKernels().name, kvxOsBuildName(want));
  EXPECT_TRUE(kvxOsBuildSupported(KVXOS_BUILD_GENERIC));
  EXPECT_FALSE(kvxOsBuildSupported(-1));
  EXPECT_FALSE(kvxOsBuildSupported(KVXOS_BUILD_COUNT));
}

TEST(BuildChoice, ForcingRefusesWhatTheMachineCannotRun) {
  const int before = kvxOsBuild();
  // A refused force returns 0 and leaves the current build as it was, which the check after these
  // calls confirms.
  EXPECT_EQ(kvxOsForceBuild(-1), 0);
  EXPECT_EQ(kvxOsForceBuild(KVXOS_BUILD_COUNT), 0);
  // Refusing a build the machine lacks can only be shown on a machine without AVX-512.
  if (BestBuild() < KVXOS_BUILD_AVX512) {
    EXPECT_EQ(kvxOsForceBuild(KVXOS_BUILD_AVX512), 0);
  }
  EXPECT_EQ(kvxOsBuild(), before);
  // Each build up to the best one is forced in turn, and kvxKernels() must then hand out that
  // build's own table entry.
  for (int b = 0; b <= BestBuild(); ++b) {
    ASSERT_EQ(kvxOsForceBuild(b), 1);
    EXPECT_EQ(kvxOsBuild(), b);
    EXPECT_EQ(&kvxKernels(), kvxBuilds[b]);
  }
  // Restores the starting build so that later tests see the build the process chose.
  kvxOsForceBuild(before);
}

// One instance per build beside the generic one. A build the machine cannot
// run is skipped, not passed.
class Build : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body, and before_ stays -1, so TearDown then forces
    // nothing.
    if (!kvxOsBuildSupported(GetParam()))
      GTEST_SKIP() << kvxOsBuildName(GetParam()) << " cannot run on this machine";
    before_ = kvxOsBuild();
  }
  void TearDown() override {
    // Every test here forces builds, so the starting one is put back after each.
    if (before_ >= 0) kvxOsForceBuild(before_);
  }
  const KvxKernels& Generic() const { return *kvxBuilds[KVXOS_BUILD_GENERIC]; }
  const KvxKernels& Tested() const { return *kvxBuilds[GetParam()]; }
  int before_ = -1;
};

// The instances are named by the build, for example Engine/Build.RealFftMatchesGeneric/avx2.
INSTANTIATE_TEST_SUITE_P(Engine, Build, ::testing::Values(KVXOS_BUILD_AVX2, KVXOS_BUILD_AVX512),
                         [](const auto& info) { return std::string(kvxOsBuildName(info.param)); });

TEST_P(Build, DotProductKernelsMatchGeneric) {
  const auto taps = RandomWideFloats(400, 1);
  const auto src = RandomWideFloats(2000, 2);
  std::vector<int32_t> off(400);
  // Offsets (j * 7) mod 997 lie in 0..996 and are not monotonic.
  for (size_t j = 0; j < off.size(); ++j) off[j] = static_cast<int32_t>((j * 7) % 997);
  // Counts below, at and past each vector width and the eight-vector tile.
  for (int32_t n : {1, 3, 8, 13, 372, 400})
    for (int64_t count : {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 63, 64, 65, 127, 200, 515})
      for (ptrdiff_t stride : {1, 3}) {
        // Output slots number count * stride. With stride 3, the unwritten gaps stay 0 in both
        // vectors and are compared as well.
        std::vector<float> want(size_t(count * stride), 0.0f), got(want.size(), 0.0f);
        Generic().contig(taps.data(), n, src.data(), want.data(), stride, count);
        Tested().contig(taps.data(), n, src.data(), got.data(), stride, count);
        ASSERT_TRUE(SameBits(want, got)) << "contig n " << n << " count " << count;
        // The strided scalar form that needs no work memory sums alike.
        std::vector<float> strided(want.size(), 0.0f);
        // The scalar strided form must reproduce the generic build's contig output bit for bit.
        kvxFirStrided(taps.data(), n, src.data(), 1, strided.data(), stride, count);
        ASSERT_TRUE(SameBits(want, strided)) << "strided n " << n << " count " << count;

        // Clears both outputs so that values left by the contig run cannot match by chance.
        std::fill(want.begin(), want.end(), 0.0f);
        std::fill(got.begin(), got.end(), 0.0f);
        Generic().offsets(taps.data(), off.data(), n, src.data(), want.data(), stride, count);
        Tested().offsets(taps.data(), off.data(), n, src.data(), got.data(), stride, count);
        ASSERT_TRUE(SameBits(want, got)) << "offsets n " << n << " count " << count;
      }
}

TEST_P(Build, RandomStepKernelsMatchGeneric) {
  const auto wide = RandomWideFloats(300, 5);
  std::vector<int32_t> draws(300);
  // Reinterpreting float bits gives int32 draws of every sign and magnitude.
  for (size_t i = 0; i < draws.size(); ++i)
    std::memcpy(&draws[i], &wide[i], sizeof(int32_t));  // arbitrary bit patterns
  std::vector<double> q(300), f(300);
  for (size_t i = 0; i < q.size(); ++i) {
    // q = 0.5 + 0.5 |w| / (1 + |w|) lies in [0.5, 1); for example, w = 1 gives 0.75. f = log q is
    // then at most 0.
    q[i] = 0.5 + 0.5 * std::abs(static_cast<double>(wide[i])) / (1.0 + std::abs(wide[i]));
    f[i] = std::log(q[i]);
  }
  for (int32_t n : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 63, 64, 65, 299}) {
    // The seed differs per n, and the final generator states are compared as well as the outputs.
    uint32_t lcgWant = 12345u + static_cast<uint32_t>(n), lcgGot = lcgWant;
    std::vector<int32_t> want(draws.begin(), draws.begin() + n), got = want;
    Generic().lcgAdd(want.data(), n, &lcgWant);
    Tested().lcgAdd(got.data(), n, &lcgGot);
    ASSERT_EQ(want, got) << "lcgAdd n " << n;
    ASSERT_EQ(lcgWant, lcgGot) << "lcgAdd n " << n;

    // One float more than n, preset to -1, is compared too, so a build writing past n while the
    // other does not shows up. The LCG state carries on from lcgAdd.
    std::vector<float> uWant(size_t(n) + 1, -1.0f), uGot = uWant;
    Generic().uniformFloat(draws.data(), n, &lcgWant, 3.5e-10, -0.25, uWant.data());
    Tested().uniformFloat(draws.data(), n, &lcgGot, 3.5e-10, -0.25, uGot.data());
    ASSERT_TRUE(SameBits(uWant, uGot)) << "uniformFloat n " << n;
    ASSERT_EQ(lcgWant, lcgGot) << "uniformFloat n " << n;

    std::vector<double> fWant(f.begin(), f.begin() + n), fGot = fWant;
    Generic().polarFactor(fWant.data(), q.data(), n);
    Tested().polarFactor(fGot.data(), q.data(), n);
    ASSERT_TRUE(SameBits(fWant, fGot)) << "polarFactor n " << n;
  }
}

// The operations through the engine's exports, the build forced.
TEST_P(Build, FiltersMatchGeneric) {
  struct Case {
    int32_t n, up, upPhase, down, downPhase, iters;
  };
  const Case cases[] = {{372, 1, 0, 1, 0, 3001},
                        {37, 3, 0, 2, 1, 777},
                        {50, 1, 0, 5, 2, 413},
                        {64, 4, 3, 1, 0, 129},
                        {9, 2, 1, 3, 0, 65}};
  for (const Case& c : cases) {
    const auto h = RandomWideFloats(c.n, 3);
    // Each iteration consumes down inputs and yields up outputs, hence the sizes of x and y.
    const auto x = RandomWideFloats(size_t(c.iters) * c.down, 4);
    std::vector<float> outs[2];
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(kvxOsForceBuild(pass == 0 ? KVXOS_BUILD_GENERIC : GetParam()), 1);
      FirState st{};
      kvxsFirInitMr(h.data(), c.n, nullptr, c.up, c.upPhase, c.down, c.downPhase, &st);
      std::vector<float> y(size_t(c.iters) * c.up);
      const int32_t first = c.iters / 3;
      // Splitting the run at iters / 3 checks that the state carried between calls gives the same
      // result as a single call would.
      kvxsbFir(&st, x.data(), y.data(), first);
      kvxsbFir(&st, x.data() + size_t(first) * c.down, y.data() + size_t(first) * c.up,
               c.iters - first);
      kvxFirFree(&st);
      outs[pass] = std::move(y);
    }
    EXPECT_TRUE(SameBits(outs[0], outs[1])) << "taps " << c.n;
  }
}

// Every order, both directions, both layouts, with and without scaling, on
// values of every magnitude and on sparse input whose zeros keep their signs.
// The tested build gets arrays one float off the vector alignment, and writes
// nothing beside its output.
TEST_P(Build, RealFftMatchesGeneric) {
  for (int32_t order = 0; order <= 20; ++order) {
    const size_t n = size_t{1} << order;
    std::vector<float> inputs[2] = {RandomWideFloats(n + 1, 6 + order),
                                    std::vector<float>(n + 1, 0.0f)};
    // The step 1 + i / 3 places values at i = 1, 2, 3, 4, 6, 9, 13, and so on, with odd positions
    // -0.5 and even positions 2.0.
    for (size_t i = 1; i <= n; i += 1 + i / 3) inputs[1][i] = (i & 1) ? -0.5f : 2.0f;
    for (const auto& x : inputs)
      for (int32_t flags : {KVX_Forw | KVX_OutRCPack, KVX_Forw | KVX_OutRCPerm,
                            KVX_Inv | KVX_OutRCPack, KVX_Inv | KVX_OutRCPerm | KVX_NoScale}) {
        // The generic build reads x[1..n] from their own vector, while the tested build reads them
        // in place, one float into x.
        const std::vector<float> aligned(x.begin() + 1, x.end());
        std::vector<float> outs[2];
        for (int pass = 0; pass < 2; ++pass) {
          ASSERT_EQ(kvxOsForceBuild(pass == 0 ? KVXOS_BUILD_GENERIC : GetParam()), 1);
          // Output goes to out + 1; the two sentinel floats of -3 on each side must survive.
          std::vector<float> out(n + 2, -3.0f);
          // The same values x[1..n], from their own block or one float into x.
          kvxsRealFftlNip(pass == 0 ? aligned.data() : x.data() + 1, out.data() + 1, order, flags);
          ASSERT_EQ(out[0], -3.0f);
          ASSERT_EQ(out[n + 1], -3.0f);
          outs[pass].assign(out.begin() + 1, out.end() - 1);
        }
        ASSERT_TRUE(SameBits(outs[0], outs[1])) << "order " << order << " flags " << flags;
      }
  }
}

TEST_P(Build, GeneratorsMatchGeneric) {
  std::vector<float> outs[2];
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(kvxOsForceBuild(pass == 0 ? KVXOS_BUILD_GENERIC : GetParam()), 1);
    UniformRandState u;
    GaussRandState g;
    kvxsRandUniInit(3.0f, -2.0f, 5.0f, &u);
    kvxsRandGausInit(3.0f, 1.0f, 2.0f, &g);
    std::vector<float> y(4000);
    // Calls of 1999 and 1, then 1001 and 999, make the generator states cross odd lengths and
    // tails between calls.
    kvxsbRandUni(&u, y.data(), 1999);
    kvxsbRandUni(&u, y.data() + 1999, 1);
    kvxsbRandGaus(&g, y.data() + 2000, 1001);
    kvxsbRandGaus(&g, y.data() + 3001, 999);
    outs[pass] = std::move(y);
  }
  EXPECT_TRUE(SameBits(outs[0], outs[1]));
}

}  // namespace
