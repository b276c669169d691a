// The real FFT: results against a direct double-precision DFT, the documented
// small cases and layouts, the checks and their order, the per-thread table
// caches (made once, released on request, never shared), and no allocation
// in a transform of a cached order.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "ReportCapture.h"
#include "dsp/kvx.h"
#include "dsp/kvxos.h"
#include "kvxffts.h"
#include "kvxtwd.h"
#include "vandrel/testing/RandomVectors.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FFT_TESTS_SANITIZED 1
#else
#define FFT_TESTS_SANITIZED 0
#endif

// Counts the heap requests of this process while armed. The sanitizers bring
// their own allocator, which must not be bypassed.
#if !FFT_TESTS_SANITIZED
extern "C" void* __libc_malloc(size_t);
namespace {
std::atomic<bool> gCountMallocs{false};
std::atomic<long> gMallocs{0};
}  // namespace
extern "C" void* malloc(size_t size) {
  if (gCountMallocs.load(std::memory_order_relaxed)) gMallocs.fetch_add(1);
  return __libc_malloc(size);
}
#endif

namespace {

using vandrel::testing::RandomFloats;

constexpr int32_t kFwdPack = KVX_Forw | KVX_OutRCPack;
constexpr int32_t kFwdPerm = KVX_Forw | KVX_OutRCPerm;
constexpr int32_t kInvPack = KVX_Inv | KVX_OutRCPack;
constexpr int32_t kInvPerm = KVX_Inv | KVX_OutRCPerm;

std::vector<float> Fft(const std::vector<float>& x, int32_t order, int32_t flags) {
  std::vector<float> y(x.size(), -7.0f);
  kvxsRealFftlNip(x.data(), y.data(), order, flags);
  return y;
}

// Bin m of the transform as the layout stores it.
struct Bin {
  double re, im;
};
Bin Stored(const std::vector<float>& y, int64_t m, bool perm) {
  const int64_t n = static_cast<int64_t>(y.size());
  if (n == 1) return {y[0], 0.0};
  if (m == 0) return {y[0], 0.0};
  if (m == n / 2) return {perm ? y[1] : y[n - 1], 0.0};
  const int64_t at = perm ? 2 * m : 2 * m - 1;
  return {y[at], y[at + 1]};
}

// Direct DFT of the real x at bin m: sum of x[j] e^(-+2 pi i jm/N), the angle
// reduced exactly (jm mod N) into a long double table of the circle.
struct Dft {
  explicit Dft(int64_t n) : n_(n), c_(n), s_(n) {
    for (int64_t j = 0; j < n; ++j) {
      const long double a = 2.0L * 3.14159265358979323846264338327950288L * j / n;
      c_[j] = static_cast<double>(std::cos(a));
      s_[j] = static_cast<double>(std::sin(a));
    }
  }
  Bin At(const std::vector<float>& x, int64_t m, int sign) const {
    double re = 0, im = 0;
    int64_t idx = 0;
    for (int64_t j = 0; j < n_; ++j) {
      re += x[j] * c_[idx];
      im -= sign * x[j] * s_[idx];
      idx += m;
      if (idx >= n_) idx -= n_;
    }
    return {re, im};
  }
  int64_t n_;
  std::vector<double> c_, s_;
};

// Bins 0..N/2 in full up to 2^12, otherwise the ends and 200 spread bins: a
// direct DFT of every bin of 2^20 points would take hours.
std::vector<int64_t> BinsToCheck(int64_t n) {
  std::vector<int64_t> bins;
  if (n <= 4096) {
    for (int64_t m = 0; m <= n / 2; ++m) bins.push_back(m);
    return bins;
  }
  std::set<int64_t> s = {0, 1, 2, 3, n / 4, n / 2 - 2, n / 2 - 1, n / 2};
  for (int64_t i = 0; i < 200; ++i) s.insert((i * 2654435761LL) % (n / 2));
  return {s.begin(), s.end()};
}

TEST(RealFft, AgreesWithDirectDftAtEveryOrder) {
  ReportCapture reports;
  for (int32_t order = 0; order <= 20; ++order) {
    const int64_t n = int64_t{1} << order;
    const auto x = RandomFloats(size_t(n), 100 + order);
    const Dft dft(n);
    const auto bins = BinsToCheck(n);
    // The inverse's bins are the conjugates of the forward ones.
    std::vector<Bin> fwd;
    for (int64_t m : bins) fwd.push_back(dft.At(x, m, 1));
    for (int32_t flags : {kFwdPack, kFwdPerm, kInvPack, kInvPerm, kInvPerm | KVX_NoScale}) {
      const bool perm = (flags & KVX_OutRCPerm) != 0;
      const int sign = (flags & KVX_Inv) ? -1 : 1;
      const double scale = (flags & KVX_Inv) && !(flags & KVX_NoScale) ? 1.0 / n : 1.0;
      const auto y = Fft(x, order, flags);
      double err = 0, ref = 0;
      for (size_t b = 0; b < bins.size(); ++b) {
        const int64_t m = bins[b];
        const Bin want = {fwd[b].re, sign * fwd[b].im};
        const Bin got = Stored(y, m, perm);
        err += std::pow(got.re - want.re * scale, 2) + std::pow(got.im - want.im * scale, 2);
        ref += std::pow(want.re * scale, 2) + std::pow(want.im * scale, 2);
      }
      const double rel = std::sqrt(err / ref);
      EXPECT_LE(rel, 3e-7 * std::max(order, 1)) << "order " << order << " flags " << flags;
    }
  }
  EXPECT_TRUE(reports.all().empty());
}

TEST(RealFft, SmallOrdersAndLayouts) {
  ReportCapture reports;
  struct Case {
    int32_t order, flags;
    std::vector<float> x, want;
  };
  const Case cases[] = {
      {0, kFwdPack, {3.5f}, {3.5f}},
      {0, kInvPerm, {3.5f}, {3.5f}},  // no scaling at order 0
      {0, kInvPerm | KVX_NoScale, {-2.0f}, {-2.0f}},
      {1, kFwdPack, {3.0f, 1.0f}, {4.0f, 2.0f}},
      {1, kFwdPerm, {3.0f, 1.0f}, {4.0f, 2.0f}},
      {1, kInvPack, {3.0f, 1.0f}, {2.0f, 1.0f}},
      {1, kInvPack | KVX_NoScale, {3.0f, 1.0f}, {4.0f, 2.0f}},
      {2, kFwdPerm, {1, 0, 0, 0}, {1, 1, 1, 0}},
      {2, kFwdPack, {1, 0, 0, 0}, {1, 1, 0, 1}},
      {2, kFwdPack, {0, 1, 0, 0}, {1, 0, -1, -1}},  // X1 = -i, X2 = -1
      {2, kInvPack, {0, 1, 0, 0}, {0.25f, 0, 0.25f, -0.25f}},
      {3, kFwdPerm, {2, 2, 2, 2, 2, 2, 2, 2}, {16, 0, 0, 0, 0, 0, 0, 0}},
      {3, kInvPack, {2, 2, 2, 2, 2, 2, 2, 2}, {2, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto y = Fft(c.x, c.order, c.flags);
    for (size_t i = 0; i < y.size(); ++i)
      EXPECT_NEAR(y[i], c.want[i], 1e-6)
          << "order " << c.order << " flags " << c.flags << " at " << i;
  }
  EXPECT_TRUE(reports.all().empty());
}

// The two layouts hold the same floats; the inverse is the forward transform
// conjugated and scaled; a constant has only a DC bin.
TEST(RealFft, LayoutsInverseAndConstant) {
  for (int32_t order : {2, 3, 4, 5, 9, 10, 11, 12, 15, 16}) {
    const int64_t n = int64_t{1} << order;
    const auto x = RandomFloats(size_t(n), 7 + order);
    const auto pack = Fft(x, order, kFwdPack), perm = Fft(x, order, kFwdPerm);
    EXPECT_EQ(perm[0], pack[0]);
    EXPECT_EQ(perm[1], pack[n - 1]);
    EXPECT_EQ(0, std::memcmp(perm.data() + 2, pack.data() + 1, sizeof(float) * size_t(n - 2)))
        << "order " << order;

    const auto inv = Fft(x, order, kInvPack);
    double worst = 0;
    for (int64_t i = 0; i < n; ++i) {
      const bool im = i >= 2 && i < n - 1 && (i % 2) == 0;  // packed: Im at even places
      const double want = (im ? -pack[i] : pack[i]) / static_cast<double>(n);
      worst = std::max(worst, std::abs(inv[i] - want));
    }
    EXPECT_LE(worst, 1e-6 * std::sqrt(static_cast<double>(n)) / n * 10) << "order " << order;

    const std::vector<float> c(size_t(n), 0.75f);
    const auto fc = Fft(c, order, kFwdPack), ic = Fft(c, order, kInvPack);
    EXPECT_EQ(fc[0], 0.75f * n);
    EXPECT_EQ(ic[0], 0.75f);
    for (int64_t i = 1; i < n; ++i) {
      ASSERT_EQ(fc[i], 0.0f) << "order " << order << " at " << i;
      ASSERT_EQ(ic[i], 0.0f) << "order " << order << " at " << i;
    }
  }
}

// The checks in their order: each case fails exactly its own check and leaves
// the output untouched.
TEST(RealFft, ChecksInOrder) {
  ReportCapture reports;
  float in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    int32_t order;
    bool nullIn, nullOut;
    int32_t flags;
    int32_t status;
    const char* message;
    int32_t line;
  };
  const Case cases[] = {
      {-1, true, true, 0, -5, "order<0", 1100},
      {INT32_MIN, false, false, kFwdPack, -5, "order<0", 1100},
      {32, true, true, KVX_Init, -5, "order>31", 1100},
      {INT32_MAX, false, false, kFwdPack, -5, "order>31", 1100},
      {3, true, true, 0xFFFF & ~(KVX_Init | KVX_Free), -5, "inSamps==0", 1103},
      {3, false, true, 0, -5, "outSamps==0", 1103},
      {3, false, false, KVX_Forw | KVX_Inv, -5, "(flags & 1) && (flags & 2)", 1106},
      {3, false, false, KVX_Forw | KVX_Inv | KVX_OutRCPack | KVX_OutRCPerm, -5,
       "(flags & 1) && (flags & 2)", 1106},
      {3, false, false, KVX_OutRCPack, -5, "(flags & 1)==0 && (flags & 2)==0", 1106},
      {0, false, false, KVX_Inv | KVX_OutRCPack | KVX_OutRCPerm, -5,
       "(flags & 256) && (flags & 512)", 1107},
      {1, false, false, KVX_Forw | KVX_NoScale, -5, "(flags & 256)==0 && (flags & 512)==0", 1107},
  };
  for (const Case& c : cases) {
    float out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    kvxsRealFftlNip(c.nullIn ? nullptr : in, c.nullOut ? nullptr : out, c.order, c.flags);
    ExpectReport(reports.take(), c.status, "kvxsRealFftlNip", c.message, "kvxffts", c.line);
    for (float v : out) EXPECT_EQ(v, -1.0f) << c.message;
    EXPECT_EQ(kvxStatusGet(), c.status);
  }
  // Requests that never fail: release of anything, preparation of orders 0 and 1.
  for (int32_t order : {-5, 0, 1, 25, 31, 32, INT32_MIN, INT32_MAX})
    kvxsRealFftlNip(nullptr, nullptr, order, KVX_Free | KVX_Forw | KVX_Inv);
  for (int32_t order : {0, 1}) kvxsRealFftlNip(nullptr, nullptr, order, KVX_Init);
  EXPECT_TRUE(reports.all().empty());
  // The scaling step's own checks.
  kvxsbMpy1(2.0f, in, 0);
  ExpectReport(reports.take(), -5, "kvxsbMpy1", "n<=0", "kvxarith", 2150);
  kvxsbMpy1(2.0f, nullptr, 4);
  ExpectReport(reports.take(), -5, "kvxsbMpy1", "dst==0", "kvxarith", 2150);
  EXPECT_EQ(in[0], 1.0f);
}

TEST(RealFft, InitAndFreeFillAndEmptyTheOrdersSlots) {
  ReportCapture reports;
  EngineContext* ctx = kvxContext();
  kvxTablesReleaseAll(ctx);
  kvxsRealFftlNip(nullptr, nullptr, 6, KVX_Init);
  EXPECT_NE(ctx->radixTwiddleTables[5], nullptr);
  EXPECT_NE(ctx->realTwiddleTables[5], nullptr);
  EXPECT_NE(ctx->bitReverseTables[5], nullptr);
  // Order 13 (k = 12) uses the wide table and the radix table of k = 10.
  kvxsRealFftlNip(nullptr, nullptr, 13, KVX_Init);
  EXPECT_EQ(ctx->radixTwiddleTables[12], nullptr);
  EXPECT_NE(ctx->radixTwiddleTables[10], nullptr);
  EXPECT_NE(ctx->wideTwiddleTables[12], nullptr);
  kvxsRealFftlNip(nullptr, nullptr, 13, KVX_Free);
  EXPECT_EQ(ctx->wideTwiddleTables[12], nullptr);
  EXPECT_EQ(ctx->realTwiddleTables[12], nullptr);
  EXPECT_EQ(ctx->bitReverseTables[12], nullptr);
  EXPECT_NE(ctx->radixTwiddleTables[10], nullptr);  // shared with the longer orders
  kvxsRealFftlNip(nullptr, nullptr, 6, KVX_Free);
  EXPECT_EQ(ctx->radixTwiddleTables[5], nullptr);
  EXPECT_EQ(ctx->realTwiddleTables[5], nullptr);
  EXPECT_EQ(ctx->bitReverseTables[5], nullptr);
  // A freed order is made again on its next use and still transforms alike.
  const auto x = RandomFloats(64, 3);
  const auto a = Fft(x, 6, kFwdPack);
  kvxsRealFftlNip(nullptr, nullptr, 6, KVX_Free);
  EXPECT_EQ(0, std::memcmp(a.data(), Fft(x, 6, kFwdPack).data(), sizeof(float) * 64));
  EXPECT_TRUE(reports.all().empty());
  kvxTablesReleaseAll(ctx);
}

// The swap and fixed lists name every position once, each pair (i, r) with
// r the reversal of i.
TEST(RealFft, BitReversalListsCoverEveryPosition) {
  EngineContext* ctx = kvxContext();
  for (int k = 2; k <= 14; ++k) {
    const int32_t* t = kvxBitRevTable(ctx, k);
    ASSERT_NE(t, nullptr);
    const int64_t b = int64_t{1} << (k - 2);
    auto rev = [&](int64_t i) {
      int64_t r = 0;
      for (int bit = 0; bit < k - 2; ++bit)
        if (i & (int64_t{1} << bit)) r |= int64_t{1} << (k - 3 - bit);
      return r;
    };
    std::vector<int> seen(size_t(b), 0);
    seen[0] = 1;
    const int32_t* p = t;
    for (; *p != 0; p += 2) {
      ASSERT_LT(p[0], p[1]);
      ASSERT_EQ(rev(p[0] / 4), p[1] / 4) << "k " << k;
      ++seen[p[0] / 4];
      ++seen[p[1] / 4];
    }
    for (++p; *p != 0; ++p) {
      ASSERT_EQ(rev(*p / 4), *p / 4) << "k " << k;
      ++seen[*p / 4];
    }
    EXPECT_EQ(p - t, b) << "the fixed list ends at position b, k " << k;
    for (int64_t i = 0; i < b; ++i) ASSERT_EQ(seen[i], 1) << "k " << k << " i " << i;
  }
  kvxTablesReleaseAll(ctx);
}

TEST(RealFft, CachedOrderTransformsWithoutAllocating) {
#if FFT_TESTS_SANITIZED
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#else
  for (int32_t order : {2, 5, 10, 11, 15, 18}) {
    const int64_t n = int64_t{1} << order;
    const auto x = RandomFloats(size_t(n), 9);
    std::vector<float> y(static_cast<size_t>(n));
    kvxsRealFftlNip(nullptr, nullptr, order, KVX_Init);
    gMallocs = 0;
    gCountMallocs = true;
    for (int32_t flags : {kFwdPack, kFwdPerm, kInvPack, kInvPerm | KVX_NoScale})
      kvxsRealFftlNip(x.data(), y.data(), order, flags);
    gCountMallocs = false;
    EXPECT_EQ(gMallocs.load(), 0) << "order " << order;
  }
  kvxTablesReleaseAll(kvxContext());
#endif
}

#if !FFT_TESTS_SANITIZED
void LowMemoryChild() {
  const rlimit cap = {size_t{1} << 30, size_t{1} << 30};
  setrlimit(RLIMIT_AS, &cap);
  ReportCapture reports;
  EngineContext* ctx = kvxContext();
  kvxsRealFftlNip(nullptr, nullptr, 8, KVX_Init);  // dropped by the full release
  bool ok = ctx->radixTwiddleTables[7] != nullptr;
  for (int32_t order : {31, 29}) {
    std::vector<float> out(4, -1.0f);
    kvxsRealFftlNip(out.data(), out.data(), order, kFwdPack);
    const Report r = reports.take();
    ok = ok && r.status == -4 && r.message == "No working Twd memory" && r.line == 1100 &&
         r.source == "kvxffts" && out[0] == -1.0f;
  }
  for (int k = 0; k < kvxTableSlots; ++k)
    ok = ok && !ctx->radixTwiddleTables[k] && !ctx->wideTwiddleTables[k] &&
         !ctx->realTwiddleTables[k] && !ctx->bitReverseTables[k];
  // Smaller orders still work afterwards.
  const auto x = RandomFloats(1024, 2);
  ok = ok && Fft(x, 10, kFwdPack)[0] != -7.0f && reports.all().empty();
  std::_Exit(ok ? 0 : 1);
}
#endif

// Tables that cannot be had end in the out-of-memory report after one full
// release and retry, and leave no table behind. Run in a child process whose
// address space is capped.
TEST(RealFft, OrdersWithoutMemoryReportNoWorkingTwdMemory) {
#if FFT_TESTS_SANITIZED
  GTEST_SKIP() << "an address-space cap breaks the sanitizer's shadow memory";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LowMemoryChild(), ::testing::ExitedWithCode(0), "");
#endif
}

// Every build's kernels, the generic one included, against the reference
// steps, bit for bit, whatever build this machine runs.
TEST(RealFft, EveryBuildMatchesTheReferenceSteps) {
  EngineContext* ctx = kvxContext();
  for (int b = 0; b < KVXOS_BUILD_COUNT; ++b) {
    if (!kvxOsBuildSupported(b)) continue;
    for (int32_t order = 2; order <= 20; ++order) {
      const size_t n = size_t{1} << order;
      const auto x = vandrel::testing::RandomWideFloats(n, 70 + order);
      kvxsRealFftlNip(nullptr, nullptr, order, KVX_Init);
      for (bool forward : {true, false})
        for (bool perm : {true, false}) {
          std::vector<float> want(n, -1.0f), got(n, -2.0f);
          kvxRealFftSteps(kvxFftReference, ctx, x.data(), want.data(), order, forward, perm);
          kvxRealFftSteps(*kvxFftBuilds[b], ctx, x.data(), got.data(), order, forward, perm);
          ASSERT_EQ(0, std::memcmp(want.data(), got.data(), sizeof(float) * n))
              << kvxFftBuilds[b]->name << " order " << order << " forward " << forward << " perm "
              << perm;
        }
    }
  }
  kvxTablesReleaseAll(ctx);
}

// Threads transform at once, each with its own tables, and get the results of
// a single thread.
TEST(ThreadsRealFft, TransformConcurrentlyWithTheirOwnCaches) {
  constexpr int kThreads = 4;
  const int32_t orders[] = {7, 10, 12, 16};
  std::vector<std::vector<float>> inputs, want;
  for (int32_t order : orders) {
    inputs.push_back(RandomFloats(size_t{1} << order, 50 + order));
    want.push_back(Fft(inputs.back(), order, kFwdPerm));
  }
  std::vector<int> ok(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      bool same = true;
      for (int rep = 0; rep < 20; ++rep)
        for (size_t i = 0; i < 4; ++i) {
          const size_t o = (i + size_t(t)) % 4;
          const auto y = Fft(inputs[o], orders[o], kFwdPerm);
          same = same && std::memcmp(y.data(), want[o].data(), sizeof(float) * y.size()) == 0;
          if (rep % 7 == 3) kvxsRealFftlNip(nullptr, nullptr, orders[o], KVX_Free);
        }
      ok[t] = same;
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;
}

}  // namespace
