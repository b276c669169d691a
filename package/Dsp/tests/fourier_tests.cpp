/*
 * Checks the package's Fourier transforms in two ways. Against a direct DFT from DftReference,
 * they must agree within a tolerance that grows with size. Against loop-for-loop transcriptions in
 * the literal namespace, they must agree bit for bit. Most inputs are random samples in one-based
 * arrays with sentinels at index 0 and one past the end, so a transform that writes outside
 * elements 1..2nn fails a sentinel check. Helpers unpack the results into complex vectors for the
 * comparisons. The last tests require invalid counts, invalid signs and null arrays to leave every
 * buffer untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "../Kernels.h"
#include "DftReference.h"
#include "vandrel/Dsp.h"

namespace vandrel {
namespace {

using testref::Cplx;
using testref::DirectDft;
using testref::FftTolerance;
using testref::RandomSamples;
using testref::RelativeL2;

// The package's own sine and cosine, which the two-array transforms use:
// the C library's may differ in the last bit.
double OwnSin(double x) {
  double s, c;
  // Asks the kernel for both sine and cosine of a single value and keeps the sine; OwnCos below
  // does the same and keeps the cosine, so both round exactly as the library's two-array
  // transforms do.
  dsp_detail::Kernels().sinesCosines(1, &x, &s, &c);
  return s;
}
double OwnCos(double x) {
  double s, c;
  dsp_detail::Kernels().sinesCosines(1, &x, &s, &c);
  return c;
}

// Literal, loop-for-loop transcriptions of the one-based routines. The library
// reorders the butterflies for speed; these keep the textbook order, so the
// two must agree bit for bit.
namespace literal {

// In-place complex transform of nn interleaved values in data[1..2nn]. It reorders the values by
// bit reversal, then runs butterflies of doubling length. Each product is formed in double and
// each store is rounded to float once, and these rounding points must match the library for the
// bit-identity tests.
void Four1(float* data, int nn, int isign) {
  const int n = nn << 1;
  int j = 1;
  for (int i = 1; i < n; i += 2) {
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    // Advances j as a bit-reversed counter: clear high bits while they are set, then set the first
    // clear one. For nn = 4 the only swap is float pairs 3,4 with 5,6, i.e. complex elements 1 and
    // 2.
    int m = n >> 1;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  int mmax = 2;
  while (n > mmax) {
    const int istep = mmax << 1;
    // 2π over a signed stage length, where mmax counts floats, so the first stage (mmax = 2) has
    // angle ±π.
    const double theta = 6.28318530717959 / (isign * mmax);
    double wtemp = std::sin(0.5 * theta);
    // wpr = -2 sin²(θ/2) equals cos θ − 1, but without the cancellation of computing cos θ − 1
    // directly for small θ.
    const double wpr = -2.0 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 1; m < mmax; m += 2) {
      for (int i = m; i <= n; i += istep) {
        j = i + mmax;
        const double tempr = wr * data[j] - wi * data[j + 1];
        const double tempi = wr * data[j + 1] + wi * data[j];
        data[j] = static_cast<float>(data[i] - tempr);
        data[j + 1] = static_cast<float>(data[i + 1] - tempi);
        data[i] = static_cast<float>(data[i] + tempr);
        data[i + 1] = static_cast<float>(data[i + 1] + tempi);
      }
      wtemp = wr;
      // Rotates the twiddle by θ as w + w·(wpr + i·wpi); a recurrence, so the rounding of every
      // step carries into the next.
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
    mmax = istep;
  }
}

// Transforms 2n real samples held as n complex values. With isign 1 it runs the forward Four1 and
// then separates the spectrum. Any other sign goes the opposite way and ends with the inverse
// Four1. The packed result holds the real F(0) in data[1] and the real F(n) in data[2].
void FFTReal(float* data, int n, int isign) {
  double theta = 6.28318530717959 / (2.0 * n);
  const double c1 = 0.5;
  double c2;
  if (isign == 1) {
    c2 = -0.5;
    Four1(data, n, 1);
  } else {
    c2 = 0.5;
    theta = -theta;
  }
  double wtemp = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp * wtemp;
  const double wpi = std::sin(theta);
  // The loop starts at i = 2 (bin 1), so the first twiddle is already one step around: wr = 1 +
  // wpr = cos θ.
  double wr = 1.0 + wpr, wi = wpi;
  // Pairs complex element i with its mirror n + 2 − i. For n = 4, i = 2 uses floats 3,4 with 7,8,
  // and i = 3 uses floats 5,6 with themselves. For n = 1 the loop does not run.
  for (int i = 2; i <= n / 2 + 1; ++i) {
    const int i1 = i + i - 1, i2 = i1 + 1, i3 = 2 * n + 3 - i2, i4 = i3 + 1;
    const double h1r = c1 * (static_cast<double>(data[i1]) + data[i3]);
    const double h1i = c1 * (static_cast<double>(data[i2]) - data[i4]);
    const double h2r = -c2 * (static_cast<double>(data[i2]) + data[i4]);
    const double h2i = c2 * (static_cast<double>(data[i1]) - data[i3]);
    data[i1] = static_cast<float>(h1r + wr * h2r - wi * h2i);
    data[i2] = static_cast<float>(h1i + wr * h2i + wi * h2r);
    data[i3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
    data[i4] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
    wtemp = wr;
    wr = wr * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  // Bin 0 and bin n are real and share elements 1 and 2. The forward pass forms their sum and
  // difference. The inverse halves them before its Four1, which makes the round trip return n
  // times the samples.
  const double h = data[1];
  if (isign == 1) {
    data[1] = static_cast<float>(h + data[2]);
    data[2] = static_cast<float>(h - data[2]);
  } else {
    data[1] = static_cast<float>(c1 * (h + data[2]));
    data[2] = static_cast<float>(c1 * (h - data[2]));
    Four1(data, n, -1);
  }
}

// Zero-based transform on separate arrays, by decimation in frequency. Butterflies come first and
// bit reversal second, then both arrays are divided by n. Storing (xt + i·yt)·(wr − i·wi) gives
// the negative-exponent transform.
void FFTJ(int n, float* re, float* im) {
  // Rounds log2 so that powers of two give an exact stage count; n = 1 gives zero stages and only
  // the scaling.
  const int stages = static_cast<int>(std::log2(n) + 0.5);
  int half = n;
  for (int s = 0; s < stages; ++s) {
    const int span = half;
    half = span / 2;
    const double e = 2 * std::numbers::pi / span;
    double a = 0;
    for (int j = 0; j < half; ++j) {
      // Each twiddle comes straight from the package's cosine and sine of a = j·e, never from a
      // recurrence, so errors do not build up across j.
      const double wr = OwnCos(a), wi = OwnSin(a);
      for (int i = j; i <= n - 1; i += span) {
        const int l = i + half;
        const double xt = static_cast<double>(re[i]) - re[l];
        re[i] = static_cast<float>(static_cast<double>(re[i]) + re[l]);
        const double yt = static_cast<double>(im[i]) - im[l];
        im[i] = static_cast<float>(static_cast<double>(im[i]) + im[l]);
        re[l] = static_cast<float>(xt * wr + yt * wi);
        im[l] = static_cast<float>(yt * wr - xt * wi);
      }
      a = (j + 1) * e;
    }
  }
  // Zero-based bit reversal; for n = 8 it swaps elements 1,4 and 3,6.
  int j = 0;
  for (int i = 0; i <= n - 2; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    int k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  // Divides in double and rounds once per element, so an impulse gives exactly 1/n in every bin.
  for (int i = 0; i < n; ++i) {
    re[i] = static_cast<float>(re[i] / static_cast<double>(n));
    im[i] = static_cast<float>(im[i] / static_cast<double>(n));
  }
}

// One-based transform on re[1..n] and im[1..n], by decimation in time: bit reversal first, then
// butterflies of doubling length. The sign s picks the exponent's sign. A non-negative s divides
// the result by n, and a negative s multiplies it by n.
void FFTCooly(int n, float* re, float* im, int s) {
  int j = 1;
  for (int i = 1; i <= n - 1; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    int k = n / 2;
    while (k < j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  for (int le = 1; le < n; le *= 2) {
    const int le2 = 2 * le;
    for (int jj = 1; jj <= le; ++jj) {
      // The angle is rounded to float before its cosine and sine are taken, and the twiddles are
      // rounded to float again; the library must round at the same points.
      const float phi = static_cast<float>(std::numbers::pi * (jj - 1) * s / le);
      const float wr = static_cast<float>(OwnCos(static_cast<double>(phi)));
      const float wi = static_cast<float>(OwnSin(static_cast<double>(phi)));
      for (int i = jj; i <= n; i += le2) {
        const int ip = i + le;
        const double tr = static_cast<double>(wr) * re[ip] - static_cast<double>(wi) * im[ip];
        const double ti = static_cast<double>(wr) * im[ip] + static_cast<double>(wi) * re[ip];
        re[ip] = static_cast<float>(re[i] - tr);
        im[ip] = static_cast<float>(im[i] - ti);
        re[i] = static_cast<float>(re[i] + tr);
        im[i] = static_cast<float>(im[i] + ti);
      }
    }
  }
  for (int i = 1; i <= n; ++i) {
    re[i] =
        static_cast<float>(s < 0 ? re[i] * static_cast<double>(n) : re[i] / static_cast<double>(n));
    im[i] =
        static_cast<float>(s < 0 ? im[i] * static_cast<double>(n) : im[i] / static_cast<double>(n));
  }
}

// Multi-dimensional transform with sizes in nn[1..ndim] and the first dimension fastest. Each pass
// handles one dimension, with nprev as the product of the sizes before it. ip1 is the float stride
// of one step, ip2 spans one line and ip3 covers all the data. For dims {4,8}: the first pass has
// ip1 = 2, ip2 = 8, ip3 = 64, and the second has ip1 = 8, ip2 = 64, ip3 = 64.
void FourN(float* data, const int* nn, int ndim, int isign) {
  int ntot = 1;
  for (int idim = 1; idim <= ndim; ++idim) ntot *= nn[idim];
  int nprev = 1;
  for (int idim = ndim; idim >= 1; --idim) {
    // idim counts down, but the index ndim + 1 − idim counts up, so nn[1] is transformed first
    // with nprev = 1.
    const int n = nn[ndim + 1 - idim];
    const int nrem = ntot / (n * nprev);
    const int ip1 = nprev << 1, ip2 = ip1 * n, ip3 = ip2 * nrem;
    int i2rev = 1;
    for (int i2 = 1; i2 <= ip2; i2 += ip1) {
      if (i2 < i2rev) {
        for (int i1 = i2; i1 <= i2 + ip1 - 2; i1 += 2) {
          for (int i3 = i1; i3 <= ip3; i3 += ip2) {
            const int i3rev = i2rev + i3 - i2;
            std::swap(data[i3], data[i3rev]);
            std::swap(data[i3 + 1], data[i3rev + 1]);
          }
        }
      }
      // The same bit-reversed counter as in Four1, stepping in units of ip1 floats.
      int ibit = ip2 >> 1;
      while (ibit >= ip1 && i2rev > ibit) {
        i2rev -= ibit;
        ibit >>= 1;
      }
      i2rev += ibit;
    }
    int ifp1 = ip1;
    while (ifp1 < ip2) {
      const int ifp2 = ifp1 << 1;
      // ifp2 / ip1 is the butterfly length in elements of this dimension, so the angle is ±2π over
      // that length.
      const double theta = isign * 6.28318530717959 / (ifp2 / ip1);
      double wtemp = std::sin(0.5 * theta);
      const double wpr = -2.0 * wtemp * wtemp;
      const double wpi = std::sin(theta);
      double wr = 1.0, wi = 0.0;
      for (int i3 = 1; i3 <= ifp1; i3 += ip1) {
        for (int i1 = i3; i1 <= i3 + ip1 - 2; i1 += 2) {
          for (int i2 = i1; i2 <= ip3; i2 += ifp2) {
            const int k1 = i2, k2 = k1 + ifp1;
            const double tempr = wr * data[k2] - wi * data[k2 + 1];
            const double tempi = wr * data[k2 + 1] + wi * data[k2];
            data[k2] = static_cast<float>(data[k1] - tempr);
            data[k2 + 1] = static_cast<float>(data[k1 + 1] - tempi);
            data[k1] = static_cast<float>(data[k1] + tempr);
            data[k1 + 1] = static_cast<float>(data[k1 + 1] + tempi);
          }
        }
        wtemp = wr;
        wr = wr * wpr - wi * wpi + wr;
        wi = wi * wpr + wtemp * wpi + wi;
      }
      ifp1 = ifp2;
    }
    nprev *= n;
  }
}

// Transforms two real n-sample signals with one complex Four1. data1 goes into the real parts and
// data2 into the imaginary parts, and the spectra are then separated by symmetry. All arrays are
// one-based; fft1 and fft2 receive 2n floats each.
void FFTtwo(const float* data1, const float* data2, float* fft1, float* fft2, int n) {
  const int nn2 = 2 * n + 2, nn3 = nn2 + 1;
  for (int j = 1, jj = 2; j <= n; ++j, jj += 2) {
    fft1[jj - 1] = data1[j];
    fft1[jj] = data2[j];
  }
  Four1(fft1, n, 1);
  // Z(0) is the sum of data1 plus i times the sum of data2, so its imaginary part is F2(0). Both
  // DC imaginary parts become zero.
  fft2[1] = fft1[2];
  fft1[2] = fft2[2] = 0.0f;
  // Float j = 2k + 1 pairs with nn2 − j = 2(n − k) + 1, the mirror bin. For n = 4, j = 3 pairs
  // with 7, and j = 5 pairs with itself.
  for (int j = 3; j <= n + 1; j += 2) {
    const double rep = 0.5 * (static_cast<double>(fft1[j]) + fft1[nn2 - j]);
    const double rem = 0.5 * (static_cast<double>(fft1[j]) - fft1[nn2 - j]);
    const double aip = 0.5 * (static_cast<double>(fft1[j + 1]) + fft1[nn3 - j]);
    const double aim = 0.5 * (static_cast<double>(fft1[j + 1]) - fft1[nn3 - j]);
    // F1(k) = (Z(k) + conj Z(n−k)) / 2 and F2(k) = (Z(k) − conj Z(n−k)) / 2i. Each is written at k
    // and, conjugated, at n − k.
    fft1[j] = static_cast<float>(rep);
    fft1[j + 1] = static_cast<float>(aim);
    fft1[nn2 - j] = static_cast<float>(rep);
    fft1[nn3 - j] = static_cast<float>(-aim);
    fft2[j] = static_cast<float>(aip);
    fft2[j + 1] = static_cast<float>(-rem);
    fft2[nn2 - j] = static_cast<float>(aip);
    fft2[nn3 - j] = static_cast<float>(rem);
  }
}

}  // namespace literal

// Compares raw bytes, so +0 and −0 differ and NaNs match only with equal bits.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// One-based interleaved array of nn complex values with sentinels at element 0
// and one past the end.
constexpr float kSentinel = -12345.5f;

// Returns values.size() + 2 floats: the values at 1..size, with sentinels at 0 and at size + 1.
std::vector<float> OneBased(const std::vector<float>& values) {
  std::vector<float> d(values.size() + 2, kSentinel);
  std::copy(values.begin(), values.end(), d.begin() + 1);
  return d;
}

// Reads nn interleaved pairs starting at index 1; d must hold at least 2nn + 1 floats.
std::vector<Cplx> ComplexFromOneBased(const std::vector<float>& d, int nn) {
  std::vector<Cplx> c(nn);
  for (int k = 0; k < nn; ++k) c[k] = Cplx(d[2 * k + 1], d[2 * k + 2]);
  return c;
}

// ---------------------------------------------------------------------------
// Four1

TEST(Four1Test, MatchesDirectDftBothDirections) {
  for (int nn = 1; nn <= 1024; nn *= 2) {
    for (int sign : {+1, -1}) {
      // The seed depends on both size and sign, so each direction gets its own data.
      const auto values = RandomSamples(2 * nn, nn * 7 + (sign > 0));
      auto d = OneBased(values);
      Four1(d.data(), nn, sign);
      EXPECT_EQ(d[0], kSentinel);
      EXPECT_EQ(d[2 * nn + 1], kSentinel);
      // The reference is built from an untouched copy of the same values, because d has already
      // been transformed in place.
      const auto want = DirectDft(ComplexFromOneBased(OneBased(values), nn), sign);
      EXPECT_LT(RelativeL2(ComplexFromOneBased(d, nn), want), FftTolerance(nn))
          << "nn=" << nn << " sign=" << sign;
    }
  }
}

// Four1 does not scale, so −1 followed by +1 returns nn times the data; the tolerance grows with
// nn to match.
TEST(Four1Test, ForwardThenInverseGivesCountTimesData) {
  const int nn = 256;
  const auto values = RandomSamples(2 * nn, 3);
  auto d = OneBased(values);
  Four1(d.data(), nn, -1);
  Four1(d.data(), nn, +1);
  for (int i = 0; i < 2 * nn; ++i) EXPECT_NEAR(d[i + 1], nn * values[i], 1e-4 * nn);
}

// For nn = 1 neither the reordering nor any butterfly stage runs, so the values keep their exact
// bits.
TEST(Four1Test, SingleValueUnchanged) {
  std::vector<float> d = {kSentinel, 3.5f, -2.0f};
  Four1(d.data(), 1, 1);
  EXPECT_EQ(d, (std::vector<float>{kSentinel, 3.5f, -2.0f}));
}

// Any reordering that changed a single rounding would show up here as a bit mismatch, at every
// size and in both directions.
TEST(Four1Test, BitIdenticalToTextbookLoopOrder) {
  for (int nn : {2, 8, 64, 1024, 2048, 16384}) {
    for (int sign : {+1, -1}) {
      auto a = OneBased(RandomSamples(2 * nn, nn + sign + 10));
      auto b = a;
      Four1(a.data(), nn, sign);
      literal::Four1(b.data(), nn, sign);
      EXPECT_TRUE(SameBits(a, b)) << "nn=" << nn << " sign=" << sign;
    }
  }
}

// ---------------------------------------------------------------------------
// FFTReal

// The packed real spectrum of 2n real samples as n + 1 complex values F(0..n).
std::vector<Cplx> UnpackReal(const std::vector<float>& d, int n) {
  // Element 1 holds the real F(0) and element 2 the real F(n); bins 1..n−1 are ordinary pairs.
  std::vector<Cplx> f(n + 1);
  f[0] = Cplx(d[1], 0);
  f[n] = Cplx(d[2], 0);
  for (int k = 1; k < n; ++k) f[k] = Cplx(d[2 * k + 1], d[2 * k + 2]);
  return f;
}

TEST(FFTRealTest, ForwardMatchesDirectDftOfRealSignal) {
  for (int n = 1; n <= 2048; n *= 2) {
    const auto x = RandomSamples(2 * n, 100 + n);
    auto d = OneBased(x);
    FFTReal(d.data(), n, 1);
    EXPECT_EQ(d[0], kSentinel);
    EXPECT_EQ(d[2 * n + 1], kSentinel);
    std::vector<Cplx> xc(x.begin(), x.end());
    const auto want = DirectDft(xc, +1, n + 1);
    EXPECT_LT(RelativeL2(UnpackReal(d, n), want), FftTolerance(2 * n)) << "n=" << n;
  }
}

// The inverse halves bins 0 and n, and Four1 does not scale, so the round trip gives n times the
// samples, half of the 2n count. The tolerance grows with n·log2(2n).
TEST(FFTRealTest, InverseGivesHalfCountTimesSamples) {
  for (int n : {1, 2, 16, 512}) {
    const auto x = RandomSamples(2 * n, 200 + n);
    auto d = OneBased(x);
    FFTReal(d.data(), n, 1);
    FFTReal(d.data(), n, -1);
    for (int i = 0; i < 2 * n; ++i)
      EXPECT_NEAR(d[i + 1], n * x[i], 1e-5 * n * (1 + std::log2(2.0 * n))) << "n=" << n;
  }
}

// With n = 64 and v = 0.75, the DC bin is exactly 2n·v = 96 and every other float is exactly zero;
// the inverse gives n·v = 48 everywhere. Here d has only 2n + 1 floats, so there is no end
// sentinel.
TEST(FFTRealTest, ConstantSignalGivesExactDcAndBack) {
  const int n = 64;
  const float v = 0.75f;
  std::vector<float> d(2 * n + 1, v);
  d[0] = kSentinel;
  FFTReal(d.data(), n, 1);
  EXPECT_EQ(d[1], 2 * n * v);
  for (int i = 2; i <= 2 * n; ++i) EXPECT_EQ(d[i], 0.0f) << i;
  FFTReal(d.data(), n, -1);
  for (int i = 1; i <= 2 * n; ++i) EXPECT_EQ(d[i], n * v) << i;
  EXPECT_EQ(d[0], kSentinel);
}

// Only isign == 1 selects the forward branch, so signs 0, 2 and −7 must give exactly the bits of
// −1.
TEST(FFTRealTest, AnySignOtherThanOneIsTheInverse) {
  const int n = 32;
  auto ref = OneBased(RandomSamples(2 * n, 9));
  FFTReal(ref.data(), n, 1);
  auto inv = ref;
  FFTReal(inv.data(), n, -1);
  for (int sign : {0, 2, -7}) {
    auto d = ref;
    FFTReal(d.data(), n, sign);
    EXPECT_TRUE(SameBits(d, inv)) << sign;
  }
}

TEST(FFTRealTest, BitIdenticalToTextbookLoopOrder) {
  for (int n : {1, 4, 256, 4096, 32768}) {
    for (int sign : {1, -1}) {
      auto a = OneBased(RandomSamples(2 * n, n + 77 + sign));
      auto b = a;
      FFTReal(a.data(), n, sign);
      literal::FFTReal(b.data(), n, sign);
      EXPECT_TRUE(SameBits(a, b)) << "n=" << n << " sign=" << sign;
    }
  }
}

// ---------------------------------------------------------------------------
// FFTtwo

TEST(FFTtwoTest, TransformsBothSignals) {
  for (int n : {1, 2, 8, 128}) {
    const auto x1 = RandomSamples(n, 300 + n);
    const auto x2 = RandomSamples(n, 400 + n);
    const auto d1 = OneBased(x1);
    const auto d2 = OneBased(x2);
    // The output arrays have 2n + 2 floats, so index 2n + 1 is a sentinel beyond the 2n floats
    // written.
    std::vector<float> f1(2 * n + 2, kSentinel), f2(2 * n + 2, kSentinel);
    FFTtwo(d1.data(), d2.data(), f1.data(), f2.data(), n);
    EXPECT_EQ(f1[0], kSentinel);
    EXPECT_EQ(f2[0], kSentinel);
    EXPECT_EQ(f2[2 * n + 1], kSentinel);
    const auto want1 = DirectDft(std::vector<Cplx>(x1.begin(), x1.end()), +1);
    const auto want2 = DirectDft(std::vector<Cplx>(x2.begin(), x2.end()), +1);
    EXPECT_LT(RelativeL2(ComplexFromOneBased(f1, n), want1), FftTolerance(n)) << n;
    EXPECT_LT(RelativeL2(ComplexFromOneBased(f2, n), want2), FftTolerance(n)) << n;
  }
}

TEST(FFTtwoTest, BitIdenticalToTextbookLoopOrder) {
  for (int n : {1, 2, 4, 8, 16, 64, 1024, 8192}) {
    const auto d1 = OneBased(RandomSamples(n, 500 + n));
    const auto d2 = OneBased(RandomSamples(n, 600 + n));
    std::vector<float> a1(2 * n + 2, kSentinel), a2(a1), b1(a1), b2(a1);
    FFTtwo(d1.data(), d2.data(), a1.data(), a2.data(), n);
    literal::FFTtwo(d1.data(), d2.data(), b1.data(), b2.data(), n);
    EXPECT_TRUE(SameBits(a1, b1) && SameBits(a2, b2)) << "n=" << n;
  }
}

// ---------------------------------------------------------------------------
// FourN

// Direct multi-dimensional DFT, first dimension fastest, by separable passes.
std::vector<Cplx> DirectDftN(std::vector<Cplx> x, const std::vector<int>& dims, int sign) {
  // Runs a 1-D direct DFT along each dimension in turn, with stride equal to the product of the
  // earlier sizes. A start index begins a line when its coordinate in the current dimension is
  // zero. For dims {4,8}, the first pass starts at 0, 4, 8, … and the second at 0..3.
  int64_t stride = 1;
  const int64_t total = static_cast<int64_t>(x.size());
  for (int s : dims) {
    for (int64_t start = 0; start < total; ++start) {
      if ((start / stride) % s != 0) continue;  // first element of a line
      std::vector<Cplx> line(s);
      for (int k = 0; k < s; ++k) line[k] = x[start + k * stride];
      line = DirectDft(line, sign);
      for (int k = 0; k < s; ++k) x[start + k * stride] = line[k];
    }
    stride *= s;
  }
  return x;
}

TEST(FourNTest, MatchesDirectMultiDimensionalDft) {
  const std::vector<std::vector<int>> shapes = {{8}, {4, 8}, {8, 2}, {2, 4, 2}, {1, 4}, {16, 16}};
  for (const auto& dims : shapes) {
    int total = 1;
    for (int s : dims) total *= s;
    for (int sign : {+1, -1}) {
      const auto values = RandomSamples(2 * total, total + sign + 50);
      auto d = OneBased(values);
      // The leading 0 makes nn[1..] hold the sizes, as FourN reads them one-based.
      std::vector<int> nn = {0};
      nn.insert(nn.end(), dims.begin(), dims.end());
      FourN(d.data(), nn.data(), static_cast<int>(dims.size()), sign);
      EXPECT_EQ(d[0], kSentinel);
      EXPECT_EQ(d[2 * total + 1], kSentinel);
      const auto want = DirectDftN(ComplexFromOneBased(OneBased(values), total), dims, sign);
      EXPECT_LT(RelativeL2(ComplexFromOneBased(d, total), want), FftTolerance(total))
          << "dims=" << dims.size() << " total=" << total << " sign=" << sign;
    }
  }
}

TEST(FourNTest, BitIdenticalToTextbookLoopOrder) {
  // Shapes whose stages run single values, short runs and runs longer than
  // one call of the stage kernel, in every dimension.
  const std::vector<std::vector<int>> shapes = {{1},        {2},         {1024},   {2, 2},
                                                {4, 8},     {8, 4},      {1, 512}, {512, 4},
                                                {2, 2, 64}, {16, 1, 32}, {2, 1024}};
  for (const auto& dims : shapes) {
    int total = 1;
    for (int s : dims) total *= s;
    for (int sign : {+1, -1}) {
      auto a = OneBased(RandomSamples(2 * total, total + sign + 90));
      auto b = a;
      std::vector<int> nn = {0};
      nn.insert(nn.end(), dims.begin(), dims.end());
      FourN(a.data(), nn.data(), static_cast<int>(dims.size()), sign);
      literal::FourN(b.data(), nn.data(), static_cast<int>(dims.size()), sign);
      EXPECT_TRUE(SameBits(a, b)) << "dims=" << dims.size() << " total=" << total
                                  << " sign=" << sign;
    }
  }
}

// With one dimension FourN must reproduce Four1's bits, not just its values.
TEST(FourNTest, OneDimensionEqualsFour1) {
  const int nn = 128;
  auto a = OneBased(RandomSamples(2 * nn, 5));
  auto b = a;
  const int dims[] = {0, nn};
  FourN(a.data(), dims, 1, -1);
  Four1(b.data(), nn, -1);
  EXPECT_TRUE(SameBits(a, b));
}

// ---------------------------------------------------------------------------
// FFTJ, FFT8, FFTM, FFTCooly

TEST(FFTJTest, MatchesScaledDirectDft) {
  for (int n = 1; n <= 2048; n *= 2) {
    const auto re0 = RandomSamples(n, 500 + n);
    const auto im0 = RandomSamples(n, 600 + n);
    auto re = re0, im = im0;
    FFTJ(n, re.data(), im.data());
    std::vector<Cplx> x(n), got(n);
    for (int i = 0; i < n; ++i) x[i] = Cplx(re0[i], im0[i]);
    // FFTJ uses the negative exponent and divides by n.
    auto want = DirectDft(x, -1);
    for (auto& w : want) w /= n;
    for (int i = 0; i < n; ++i) got[i] = Cplx(re[i], im[i]);
    EXPECT_LT(RelativeL2(got, want), FftTolerance(n)) << n;
  }
}

TEST(FFTJTest, ImpulseAndCosine) {
  const int n = 64;
  std::vector<float> re(n, 0.0f), im(n, 0.0f);
  // 1/64 is a power of two, so the impulse gives exact bins. The cosine at bin 3 then lands as 0.5
  // in bins 3 and n − 3 after the 1/n scaling.
  re[0] = 1.0f;
  FFTJ(n, re.data(), im.data());
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(re[i], 1.0f / n);
    EXPECT_EQ(im[i], 0.0f);
  }
  for (int k = 0; k < n; ++k) {
    re[k] = static_cast<float>(std::cos(2 * std::numbers::pi * k * 3 / n));
    im[k] = 0.0f;
  }
  FFTJ(n, re.data(), im.data());
  for (int i = 0; i < n; ++i) {
    const float want = (i == 3 || i == n - 3) ? 0.5f : 0.0f;
    EXPECT_NEAR(re[i], want, 1e-6) << i;
    EXPECT_NEAR(im[i], 0.0f, 1e-6) << i;
  }
}

TEST(FFTJTest, FFT8AndFFTMCarryTheSameTransform) {
  const int n = 512;
  const auto re0 = RandomSamples(n, 1);
  const auto im0 = RandomSamples(n, 2);
  auto re = re0, im = im0;
  FFTJ(n, re.data(), im.data());
  for (auto* f : {&FFT8, &FFTM}) {
    auto r = re0, i = im0;
    f(n, r.data(), i.data());
    EXPECT_TRUE(SameBits(r, re));
    EXPECT_TRUE(SameBits(i, im));
  }
}

TEST(FFTJTest, BitIdenticalToTextbookLoopOrder) {
  for (int n : {1, 2, 4, 8, 64, 2048, 16384}) {
    auto re = RandomSamples(n, n + 3), im = RandomSamples(n, n + 4);
    auto re2 = re, im2 = im;
    FFTJ(n, re.data(), im.data());
    literal::FFTJ(n, re2.data(), im2.data());
    EXPECT_TRUE(SameBits(re, re2) && SameBits(im, im2)) << n;
  }
}

TEST(FFTCoolyTest, BitIdenticalToTextbookLoopOrder) {
  for (int n : {1, 2, 8, 64, 2048, 16384}) {
    for (int sign : {1, -1}) {
      // One-based arrays of n values, so index 0 and index n + 1 are sentinels.
      auto re = OneBased(RandomSamples(n, n + 5)), im = OneBased(RandomSamples(n, n + 6));
      auto re2 = re, im2 = im;
      FFTCooly(n, re.data(), im.data(), sign);
      literal::FFTCooly(n, re2.data(), im2.data(), sign);
      EXPECT_TRUE(SameBits(re, re2) && SameBits(im, im2)) << n << " " << sign;
    }
  }
}

TEST(FFTCoolyTest, MatchesDirectDftWithSignScaling) {
  for (int n = 1; n <= 1024; n *= 2) {
    for (int sign : {+1, -1}) {
      const auto re0 = RandomSamples(n, 700 + n);
      const auto im0 = RandomSamples(n, 800 + n);
      auto re = OneBased(re0), im = OneBased(im0);
      FFTCooly(n, re.data(), im.data(), sign);
      EXPECT_EQ(re[0], kSentinel);
      EXPECT_EQ(im[n + 1], kSentinel);
      std::vector<Cplx> x(n), got(n);
      for (int i = 0; i < n; ++i) x[i] = Cplx(re0[i], im0[i]);
      auto want = DirectDft(x, sign);
      // Scales the reference the way FFTCooly does: divided by n for a non-negative sign,
      // multiplied by n for a negative one.
      for (auto& w : want) w = sign >= 0 ? w / double(n) : w * double(n);
      for (int i = 0; i < n; ++i) got[i] = Cplx(re[i + 1], im[i + 1]);
      // The twiddle factors are 32-bit values, so allow a little more.
      EXPECT_LT(RelativeL2(got, want), 2 * FftTolerance(n)) << n << " " << sign;
    }
  }
}

TEST(FFTCoolyTest, ForwardThenInverseGivesCountTimesData) {
  const int n = 128;
  const auto re0 = RandomSamples(n, 11);
  const auto im0 = RandomSamples(n, 12);
  auto re = OneBased(re0), im = OneBased(im0);
  FFTCooly(n, re.data(), im.data(), +1);
  // The +1 pass divides by n and the −1 pass multiplies by n, so the round trip gives (1/n)·n·n =
  // n times the data.
  FFTCooly(n, re.data(), im.data(), -1);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(re[i + 1], n * re0[i], 1e-4 * n);
    EXPECT_NEAR(im[i + 1], n * im0[i], 1e-4 * n);
  }
}

// ---------------------------------------------------------------------------
// Dft

TEST(DftTest, AddsScaledDirectTransformOfRealSamples) {
  for (int n : {1, 2, 5, 16, 33}) {
    const auto x = RandomSamples(2 * n, 900 + n);
    // Index n holds a sentinel, so Dft must write only bins 0..n−1; the counts include values that
    // are not powers of two.
    std::vector<float> re(n + 1, 0.0f), im(n + 1, 0.0f);
    re[n] = im[n] = kSentinel;
    Dft(n, x.data(), re.data(), im.data());
    EXPECT_EQ(re[n], kSentinel);
    EXPECT_EQ(im[n], kSentinel);
    auto want = DirectDft(std::vector<Cplx>(x.begin(), x.end()), -1, n);
    for (auto& w : want) w /= n;
    std::vector<Cplx> got(n);
    for (int k = 0; k < n; ++k) got[k] = Cplx(re[k], im[k]);
    // Angles and phases are 32-bit values and the sums run in 32 bits.
    EXPECT_LT(RelativeL2(got, want), 1e-5 * (1 + n / 4.0)) << n;
  }
}

// Dft adds into re and im rather than overwriting them, so a second call on the filled arrays
// doubles each bin.
TEST(DftTest, SecondCallDoublesTheResult) {
  const int n = 8;
  const auto x = RandomSamples(2 * n, 4);
  std::vector<float> re1(n, 0.0f), im1(n, 0.0f);
  Dft(n, x.data(), re1.data(), im1.data());
  auto re2 = re1, im2 = im1;
  Dft(n, x.data(), re2.data(), im2.data());
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(re2[k], 2 * re1[k], 1e-6);
    EXPECT_NEAR(im2[k], 2 * im1[k], 1e-6);
  }
}

// ---------------------------------------------------------------------------
// Input the transforms cannot run on leaves the arrays as they were.

TEST(TransformInputTest, InvalidCountsAndSignsChangeNothing) {
  const auto orig = OneBased(RandomSamples(48, 21));
  // Runs a transform on two copies of the same 50-float buffer and requires both copies to keep
  // their original bits.
  auto check = [&](auto run, const char* what) {
    auto a = orig, b = orig;
    run(a.data(), b.data());
    EXPECT_TRUE(SameBits(a, orig)) << what;
    EXPECT_TRUE(SameBits(b, orig)) << what;
  };
  // 0 and −4 are not positive, and 3, 6 and 12 are not powers of two. In FourN the bad size sits
  // in the second dimension, after a valid 4.
  for (int n : {0, -4, 3, 6, 12}) {
    check([&](float* a, float*) { Four1(a, n, 1); }, "Four1");
    check([&](float* a, float*) { FFTReal(a, n, 1); }, "FFTReal");
    check([&](float* a, float* b) { FFTJ(n, a, b); }, "FFTJ");
    check([&](float* a, float* b) { FFTCooly(n, a, b, 1); }, "FFTCooly");
    check(
        [&](float* a, float*) {
          const int dims[] = {0, 4, n};
          FourN(a, dims, 2, 1);
        },
        "FourN");
  }
  // Unlike FFTReal, where any sign but 1 selects the inverse, Four1 and FourN must reject sign 0.
  check([&](float* a, float*) { Four1(a, 8, 0); }, "Four1 sign 0");
  check(
      [&](float* a, float*) {
        const int dims[] = {0, 4};
        FourN(a, dims, 1, 0);
      },
      "FourN sign 0");
  check([&](float* a, float*) { FourN(a, nullptr, 1, 1); }, "FourN no sizes");
  check(
      [&](float* a, float*) {
        const int dims[] = {0, 4};
        FourN(a, dims, 0, 1);
      },
      "FourN ndim 0");
  check([&](float* a, float* b) { Dft(0, a, b, b); }, "Dft n 0");
}

// Each call has one null array and a zeroed buffer elsewhere; the buffer must still be all zeros
// afterwards.
TEST(TransformInputTest, NullArraysAreIgnored) {
  float buf[20] = {};
  Four1(nullptr, 8, 1);
  FFTReal(nullptr, 8, 1);
  FFTtwo(nullptr, buf, buf, buf, 4);
  FFTJ(8, nullptr, buf);
  FFTCooly(8, buf, nullptr, 1);
  Dft(4, nullptr, buf, buf);
  const int dims[] = {0, 4};
  FourN(nullptr, dims, 1, 1);
  for (float v : buf) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace vandrel
