// The real FFT's tables. Angles are an index times a base angle, rounded to
// double; sines and cosines are taken in long double and rounded to float
// once, so every table value is the float nearest to a well-defined number.
#include "kvxtwd.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kTwoPiBy16384 = 0.0003834951969714103;

bool ValidIndex(int k) {
  return k >= 0 && k < kvxTableSlots;
}

float Cos(double angle) {
  return static_cast<float>(std::cos(static_cast<long double>(angle)));
}
float MinusSin(double angle) {
  return static_cast<float>(-std::sin(static_cast<long double>(angle)));
}

// Floats of a radix table of order index k <= 10, appended passes included.
size_t RadixFloats(int k) {
  return kvxRadixPassOffset(k, int64_t{1} << (k + 1));
}

float* MakeRadix(int k) {
  const int64_t m = int64_t{1} << k;
  auto* t = static_cast<float*>(kvxAlignedAlloc4(RadixFloats(k)));
  if (!t) return nullptr;
  const double base = kTwoPi / static_cast<double>(m);
  for (int64_t j = 1; j < m / 4; ++j) {
    const double th = static_cast<double>(j) * base;
    const double th2 = 2.0 * th, th3 = 3.0 * th;
    float* e = t + 2 + 6 * j;
    e[0] = Cos(th);
    e[1] = MinusSin(th);
    e[2] = Cos(th2);
    e[3] = MinusSin(th2);
    e[4] = Cos(th3);
    e[5] = MinusSin(th3);
  }
  // The vector layout of the passes of size 32 and more.
  for (int64_t s = (k & 1) ? 32 : 64; s <= m; s *= 4) {
    const int64_t q = s / 4;
    float* p = t + kvxRadixPassOffset(k, s);
    for (int64_t j = 0; j < q; ++j) {
      // W^j, W^2j, W^3j: floats 0-1, 2-3, 4-5 of entry j * M / S.
      const float* e = t + 2 + 6 * (j * (m / s));
      for (int w = 0; w < 3; ++w) {
        const float re = j == 0 ? 1.0f : e[2 * w];
        const float im = j == 0 ? 0.0f : e[2 * w + 1];
        float* reDup = p + (2 * w) * (2 * q);
        float* imDup = p + (2 * w + 1) * (2 * q);
        reDup[2 * j] = reDup[2 * j + 1] = re;
        imDup[2 * j] = imDup[2 * j + 1] = im;
      }
    }
  }
  return t;
}

// M/2 pairs for k <= 14; M pairs for k >= 15, the quarter of the 16384-point
// table from pair M/2 on.
float* MakeWide(int k) {
  const int64_t m = int64_t{1} << k;
  const size_t floats = k <= kvxBlockK ? size_t(m) : 2 * size_t(m);
  auto* t = static_cast<float*>(kvxAlignedAlloc4(floats));
  if (!t) return nullptr;
  const double base = kTwoPi / static_cast<double>(m);
  for (int64_t j = 0; j < m / 2; ++j) {
    const double th = static_cast<double>(j) * base;
    t[2 * j] = Cos(th);
    t[2 * j + 1] = MinusSin(th);
  }
  if (k > kvxBlockK) {
    float* q = t + m;
    for (int64_t j = 0; j < kvxQuarterPairs; ++j) {
      const double th = static_cast<double>(j) * kTwoPiBy16384;
      q[2 * j] = Cos(th);
      q[2 * j + 1] = MinusSin(th);
    }
  }
  return t;
}

// N/4 = M/2 pairs (at least one, so order index 0 has a block too).
float* MakeReal(int k) {
  const int64_t pairs = k >= 1 ? int64_t{1} << (k - 1) : 1;
  auto* t = static_cast<float*>(kvxAlignedAlloc4(2 * size_t(pairs)));
  if (!t) return nullptr;
  if (k >= 1) {
    const double base = kPi / std::ldexp(1.0, k);
    for (int64_t i = 0; i < pairs; ++i) {
      const long double th = static_cast<double>(i + 1) * base;
      t[2 * i] = static_cast<float>(0.5L * std::cos(th));
      t[2 * i + 1] = static_cast<float>(0.5L - 0.5L * std::sin(th));
    }
  }
  return t;
}

// The swap list of the (k - 2)-bit reversal from the front, its fixed points
// downward from b - 1, each list ended by a 0. The entries 4i fit in int32 up
// to k = 30, the largest order index a transform has; k = 31 gets no table.
int32_t* MakeBitRev(int k) {
  if (k > 30) return nullptr;
  const int64_t words = k >= 1 ? int64_t{1} << (k - 1) : 1;
  auto* t = static_cast<int32_t*>(kvxAlignedAlloc4(size_t(words)));
  if (!t || k < 2) return t;
  const int64_t b = int64_t{1} << (k - 2);
  int64_t front = 0, back = b - 1, r = 0;
  for (int64_t i = 1; i < b; ++i) {
    int64_t h = b / 2;
    while (h <= r) {
      r -= h;
      h /= 2;
    }
    r += h;
    if (i < r) {
      t[front++] = static_cast<int32_t>(4 * i);
      t[front++] = static_cast<int32_t>(4 * r);
    } else if (i == r) {
      t[back--] = static_cast<int32_t>(4 * i);
    }
  }
  t[front] = 0;
  t[b] = 0;
  return t;
}

template <class T, class Make>
T* Get(void** slots, int k, Make make) {
  if (!ValidIndex(k)) return nullptr;
  if (!slots[k]) slots[k] = make(k);
  return static_cast<T*>(slots[k]);
}

void Release(void** slots, int k) {
  if (!ValidIndex(k)) return;
  kvxAlignedFree(slots[k]);
  slots[k] = nullptr;
}

}  // namespace

size_t kvxRadixPassOffset(int k, int64_t size) {
  const size_t m = size_t{1} << k;
  size_t offset = 2 * m;
  for (int64_t s = (k & 1) ? 32 : 64; s < size; s *= 4) offset += 3 * size_t(s);
  return offset;
}

float* kvxRadixTable(EngineContext* ctx, int k) {
  if (!ValidIndex(k)) return nullptr;
  if (k <= kvxRadixMaxK) return Get<float>(ctx->radixTwiddleTables, k, MakeRadix);
  if (!Get<float>(ctx->radixTwiddleTables, kvxRadixMaxK, MakeRadix)) return nullptr;
  return Get<float>(ctx->wideTwiddleTables, k, MakeWide);
}

float* kvxRealTable(EngineContext* ctx, int k) {
  return Get<float>(ctx->realTwiddleTables, k, MakeReal);
}

int32_t* kvxBitRevTable(EngineContext* ctx, int k) {
  return Get<int32_t>(ctx->bitReverseTables, k, MakeBitRev);
}

void kvxRadixRelease(EngineContext* ctx, int k) {
  Release(ctx->radixTwiddleTables, k);
  if (k > kvxRadixMaxK) Release(ctx->wideTwiddleTables, k);
}

void kvxRealRelease(EngineContext* ctx, int k) {
  Release(ctx->realTwiddleTables, k);
}

void kvxBitRevRelease(EngineContext* ctx, int k) {
  Release(ctx->bitReverseTables, k);
}

void kvxTablesReleaseAll(EngineContext* ctx) {
  for (int k = 0; k < kvxTableSlots; ++k) {
    Release(ctx->bitReverseTables, k);
    Release(ctx->radixTwiddleTables, k);
    Release(ctx->wideTwiddleTables, k);
    Release(ctx->realTwiddleTables, k);
  }
}

void kvxSixteenFactors(const float* radix, int k, float f[3][3][2]) {
  // Entry for theta = pi/8: cos, -sin of theta, 2 theta, 3 theta.
  const float* e = radix + 2 + 6 * ((int64_t{1} << k) / 16);
  const float c1 = e[0], s1 = e[1], c2 = e[2], s2 = e[3], c3 = e[4], s3 = e[5];
  const float w[3][3][2] = {{{c1, s1}, {c2, s2}, {c3, s3}},        // W, W^2, W^3
                            {{c2, s2}, {0.0f, -1.0f}, {-c2, s2}},  // W^2, W^4, W^6
                            {{c3, s3}, {-c2, s2}, {-c1, -s1}}};    // W^3, W^6, W^9
  for (int j = 0; j < 3; ++j)
    for (int p = 0; p < 3; ++p) {
      f[j][p][0] = w[j][p][0];
      f[j][p][1] = w[j][p][1];
    }
}
