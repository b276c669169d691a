#include "vandrel/SignalAnalysis/SignalGeneration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vandrel {

namespace {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "samples are IEEE singles computed in IEEE doubles");

constexpr double kPi = 3.14159265358979323846;
// The running sample number starts again at 0 once it passes this.
constexpr int64_t kCounterLimit = 2000000000;
// Samples computed per pass: the arguments of a pass are prepared in one
// vector-friendly loop, then the sines, then the stores.
constexpr int kChunk = 256;
constexpr float kMaxSingle = std::numeric_limits<float>::max();

// The runtime's pseudo-random integers, for the noise seeds: a 32-bit linear
// congruential generator, Random(n) = (seed * n) >> 32. Per thread, so that
// generators driven from different threads do not share a sequence.
thread_local uint32_t gRandSeed = 0;

int32_t Random(int32_t Range) {
  gRandSeed = gRandSeed * 134775813u + 1u;
  return static_cast<int32_t>((static_cast<uint64_t>(gRandSeed) * static_cast<uint32_t>(Range)) >>
                              32);
}

// The engine takes only the integer part of a seed, so every r / 10 with
// r in 0 .. 9 starts the same sequence.
float NoiseSeed() {
  return static_cast<float>(Random(10) / 10.0);
}

// A sample that has no single (overflow, NaN) fails the block, as an
// arithmetic error would; the samples before it stay written.
[[noreturn]] void SampleOutOfRange() {
  throw EOverflow();
}

float ToSample(double x) {
  const float v = static_cast<float>(x);
  if (!std::isfinite(v)) SampleOutOfRange();
  return v;
}

// Stores a pass of Count doubles as singles; checked before anything is
// written so that a bad value leaves exactly the samples before it.
void StorePass(const double* x, float* Samples, int Count) {
  float out[kChunk];
  int bad = 0;
  for (int j = 0; j < Count; ++j) {
    out[j] = static_cast<float>(x[j]);
    bad |= !(std::fabs(out[j]) <= kMaxSingle);  // also true for NaN
  }
  if (bad != 0) {
    int j = 0;
    while (std::isfinite(out[j])) ++j;
    std::memcpy(Samples, out, static_cast<size_t>(j) * sizeof(float));
    SampleOutOfRange();
  }
  std::memcpy(Samples, out, static_cast<size_t>(Count) * sizeof(float));
}

// A noise block written by the engine is checked after the fact.
void CheckWritten(const float* Samples, int32_t N) {
  int bad = 0;
  for (int32_t i = 0; i < N; ++i) bad |= !(std::fabs(Samples[i]) <= kMaxSingle);
  if (bad != 0) SampleOutOfRange();
}

// One component of the sine-based types: th(F, P) = pi (2 F T k / (N FDV) + P / 180).
// Scale = 2 F T and Offset = P / 180 are the leading and trailing
// subexpressions of the literal formula, so hoisting them changes no rounding.
struct TSineArg {
  double Scale;
  double Offset;
  double Divisor;  // N FDV

  TSineArg(double F, float P, double T, int32_t N, float FDV)
      : Scale(2.0 * F * T), Offset(P / 180.0), Divisor(static_cast<double>(N) * FDV) {}

  double operator()(double k) const { return (Scale * k / Divisor + Offset) * kPi; }

  // Arguments of samples k = Base + j, j = 0 .. Count - 1. Base + j is exact.
  void Fill(double Base, int Count, double* Out) const {
    const double s = Scale, d = Divisor, o = Offset;
    for (int j = 0; j < Count; ++j) Out[j] = (s * (Base + j) / d + o) * kPi;
  }
};

}  // namespace

// The table lives here rather than in TSignal so that the generators a
// TSignalList creates keep their settings in a form too; TSignal inherits it
// unchanged, and its stored text with it.
const TClassInfo& TSignalGeneration::StaticClassInfo() {
  using C = TSignalGeneration;
  static const TClassInfo Info = MakeClassInfo<C, TAnalysis>(
      "TSignalGeneration",
      {
          ReadOnlyProperty("ParameterError", &C::ParameterError),
          Property("RealTime", &C::RealTime, &C::SetRealTime),
          Property("AdjustPhase", &C::AdjustPhase, &C::SetAdjustPhase),
          Property("FDV", &C::FDV, &C::SetFDV),
          Property("SF1", &C::SF1, &C::SetSF1),
          Property("SP1", &C::SP1, &C::SetSP1),
          Property("SA1", &C::SA1, &C::SetSA1),
          Property("DC1", &C::DC1, &C::SetDC1),
          Property("SF2", &C::SF2, &C::SetSF2),
          Property("SP2", &C::SP2, &C::SetSP2),
          Property("SA2", &C::SA2, &C::SetSA2),
          Property("DC2", &C::DC2, &C::SetDC2),
          Property("SF3", &C::SF3, &C::SetSF3),
          Property("SP3", &C::SP3, &C::SetSP3),
          Property("SA3", &C::SA3, &C::SetSA3),
          Property("DC3", &C::DC3, &C::SetDC3),
          EnumProperty("SignalType", &C::SignalType, &C::SetSignalType, SignalTypeNames()),
          Property("MPoint", &C::MPoint, &C::SetMPoint),
          Property("Harmonic", &C::Harmonic, &C::SetHarmonic),
      });
  return Info;
}

const TClassInfo& TSignal::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TSignal, TSignalGeneration>("TSignal", {});
  return Info;
}

TSignalGeneration::TSignalGeneration(TComponent* AOwner) : TAnalysis(AOwner) {}

TSignalGeneration::~TSignalGeneration() = default;

void TSignalGeneration::SetRealTime(bool Value) {
  FRealTime = Value;
  FCounter = 0;
  FDirty = true;
}

#define VANDREL_STORING_SETTER(Name)               \
  void TSignalGeneration::Set##Name(float Value) { \
    F##Name = Value;                               \
    FDirty = true;                                 \
  }
VANDREL_STORING_SETTER(DC1)
VANDREL_STORING_SETTER(DC2)
VANDREL_STORING_SETTER(DC3)
VANDREL_STORING_SETTER(SA1)
VANDREL_STORING_SETTER(SA2)
VANDREL_STORING_SETTER(SA3)
VANDREL_STORING_SETTER(SF1)
VANDREL_STORING_SETTER(SF2)
VANDREL_STORING_SETTER(SF3)
VANDREL_STORING_SETTER(SP1)
VANDREL_STORING_SETTER(SP2)
VANDREL_STORING_SETTER(SP3)
#undef VANDREL_STORING_SETTER

void TSignalGeneration::SetFDV(float Value) {
  FFDV = Value == 0 ? 1.0f : Value;
  FDirty = true;
}

void TSignalGeneration::SetMPoint(TMeasuringPoint* Value) {
  FMPoint = Value;
  FDirty = true;
}

void TSignalGeneration::SetSignalType(TSignalType Value) {
  FSignalType = Value;
  FDirty = true;
}

void TSignalGeneration::SetAdjustPhase(bool Value) {
  FAdjustPhase = Value;
  FDirty = true;
}

void TSignalGeneration::SetHarmonic(bool Value) {
  FHarmonic = Value;
  FDirty = true;
}

void TSignalGeneration::InitUniform() {
  kvxsRandUniInit(NoiseSeed(), static_cast<float>(FDC1 / 10.0), static_cast<float>(FDC2 / 10.0),
                  &FUniformState);
}

void TSignalGeneration::InitGauss() {
  kvxsRandGausInit(NoiseSeed(), static_cast<float>(FDC1 / 10.0), static_cast<float>(FDC2 / 10.0),
                   &FGaussState);
}

void TSignalGeneration::Initialize() {
  if (FSignalType == stRandomNoise) {
    if (FDC2 == FDC1)
      FParameterError = true;
    else
      InitUniform();
  } else if (FSignalType == stGaussNoise) {
    if (FDC2 > 0)
      InitGauss();
    else
      FParameterError = true;
  }
}

void TSignalGeneration::ProcessData() {
  if (!FActive) return;
  // A point that cannot take Length samples is treated like a missing one:
  // its time signal must hold storage for all of them (a point that was never
  // timed, or whose Length was set without a timing update, has none).
  TTImeSignal* signal = FMPoint != nullptr ? FMPoint->TimeSignal() : nullptr;
  const int32_t n = FMPoint != nullptr ? FMPoint->Length() : 0;
  if (FMPoint == nullptr || FMPoint->SampleTime() == 0 || n <= 0 || signal == nullptr ||
      signal->Data() == nullptr || signal->Length() < n) {
    FParameterError = true;
    FDirty = true;
    return;
  }
  if (!FMPoint->Active()) return;

  float* samples = signal->Data();
  try {
    if ((FSA1 == 0 && FDC1 == 0) || (FSF1 == 0 && FDC1 == 0)) throw EEntryInvalid();
    if (FDirty) Initialize();
    Generate(samples, n, FMPoint->SampleTime());
    FParameterError = false;
    FDirty = false;
  } catch (const EOutOfMemory&) {
    throw;  // a failed allocation is not a parameter error
  } catch (...) {
    FParameterError = true;
    FDirty = true;
  }

  if (FRealTime) {
    // In 64 bits: the counter may be near the limit and N large.
    const int64_t next = static_cast<int64_t>(FCounter) + n;
    FCounter = next > kCounterLimit ? 0 : static_cast<int32_t>(next);
  } else {
    FCounter = 0;
  }
  if (FAdjustPhase) samples[n / 2] = static_cast<float>(samples[n / 2] + 0.001);
}

void TSignalGeneration::Generate(float* Samples, int32_t N, float T) {
  const int64_t c = FCounter;
  const double dcSum = static_cast<double>(FDC1) + FDC2 + FDC3;
  const double nd = N;
  double x[kChunk];

  switch (FSignalType) {
    case stSine: {
      const double f1 = FSF1;
      const double f2 = FHarmonic ? 2.0 * FSF1 : FSF2;
      const double f3 = FHarmonic ? 3.0 * FSF1 : FSF3;
      const TSineArg th1(f1, FSP1, T, N, FFDV), th2(f2, FSP2, T, N, FFDV),
          th3(f3, FSP3, T, N, FFDV);
      const double sa1 = FSA1, sa2 = FSA2, sa3 = FSA3;
      // A component of amplitude 0 adds a signed zero, which leaves a nonzero
      // sum unchanged as long as its sine is finite; its sine is needed only
      // when the sum is zero and the sign of the result depends on it.
      const bool lazy2 = sa2 == 0, lazy3 = sa3 == 0;
      double a1[kChunk], a2[kChunk], a3[kChunk];
      for (int32_t i0 = 0; i0 < N; i0 += kChunk) {
        const int m = static_cast<int>(std::min<int64_t>(kChunk, N - i0));
        const double base = static_cast<double>(c + i0);
        th1.Fill(base, m, a1);
        th2.Fill(base, m, a2);
        th3.Fill(base, m, a3);
        for (int j = 0; j < m; ++j) {
          double v = sa1 * std::sin(a1[j]);
          if (!(lazy2 && v != 0 && std::isfinite(a2[j]))) v = v + sa2 * std::sin(a2[j]);
          if (!(lazy3 && v != 0 && std::isfinite(a3[j]))) v = v + sa3 * std::sin(a3[j]);
          x[j] = v + dcSum;
        }
        StorePass(x, Samples + i0, m);
      }
      break;
    }
    case stImpuls:
      GenerateImpuls(Samples, N, T);
      break;
    case stTriangle:
    case stSquare: {
      // The phase advances by 360 SF1 T / N degrees per sample: SF1 cycles
      // per unit of T, as the sine types run.
      const double scale = 360.0 * FSF1 * T;
      const double sa1 = FSA1, dc1 = FDC1;
      for (int32_t i = 0; i < N; ++i) {
        const double k = static_cast<double>(c + i);
        const float phi = static_cast<float>(scale * k / nd + FSP1);
        const double q = phi / 360.0;
        // The whole turns are counted in 64 bits; a phase beyond that range
        // has no remainder.
        if (!(std::fabs(q) < 9.2233720368547758e18)) throw EInvalidOp();
        const int64_t turns = static_cast<int64_t>(q);
        const float r = static_cast<float>(phi - 360.0 * static_cast<double>(turns));
        if (r < 0) continue;
        double v;
        if (FSignalType == stTriangle) {
          if (r < 90)
            v = 2.0 * r / 180.0 * sa1;
          else if (r < 270)
            v = (1.0 - r / 180.0) * 2.0 * sa1;
          else
            v = (r / 180.0 - 2.0) * 2.0 * sa1;
        } else {
          // A remainder rounded up to 360 is a whole turn, the start of the
          // positive half.
          v = (r < 180 || r >= 360) ? sa1 + dc1 : -sa1 + dc1;
        }
        Samples[i] = ToSample(v);
      }
      break;
    }
    case stChirp: {
      // The sweep runs from SF1 at sample 0 to SF2 at sample N, in cycles per
      // unit of T.
      const float a =
          static_cast<float>(2.0 * kPi * (static_cast<double>(FSF2) - FSF1) * T / nd / nd);
      const float b = static_cast<float>(2.0 * kPi * FSF1 * T / nd);
      const double half = a / 2.0, bd = b, sa1 = FSA1, dc1 = FDC1;
      double arg[kChunk];
      for (int32_t i0 = 0; i0 < N; i0 += kChunk) {
        const int m = static_cast<int>(std::min<int64_t>(kChunk, N - i0));
        const double base = i0;
        for (int j = 0; j < m; ++j) {
          const double i = base + j;
          arg[j] = (half * i + bd) * i;
        }
        for (int j = 0; j < m; ++j) x[j] = sa1 * std::sin(arg[j]) + dc1;
        StorePass(x, Samples + i0, m);
      }
      break;
    }
    case stMultiply: {
      const TSineArg th1(FSF1, FSP1, T, N, FFDV), th2(FSF2, FSP2, T, N, FFDV);
      const double sa1 = FSA1, sa2 = FSA2;
      const int form = (FSA2 == 0 || FSF2 == 0) ? 1 : (FSA1 == 0 || FSF1 == 0) ? 2 : 3;
      for (int32_t i0 = 0; i0 < N; i0 += kChunk) {
        const int m = static_cast<int>(std::min<int64_t>(kChunk, N - i0));
        for (int j = 0; j < m; ++j) {
          const double k = static_cast<double>(c + i0 + j);
          if (form == 1) {
            x[j] = sa1 * std::sin(th1(k));
          } else if (form == 2) {
            x[j] = sa2 * std::sin(th2(k));
          } else {
            const double s1 = std::sin(th1(k)), s2 = std::sin(th2(k));
            x[j] = sa1 * sa2 * s1 * s2 + sa1 * s1 + sa2 * s2;
          }
        }
        StorePass(x, Samples + i0, m);
      }
      break;
    }
    case stDelta: {
      const float level = ToSample(dcSum);
      std::fill(Samples, Samples + N, level);
      // In double: N SA1 / 2 exceeds no double range.
      Samples[N / 2] = ToSample(Samples[N / 2] + nd * FSA1 / 2.0);
      break;
    }
    case stRandomNoise:
      if (FDC2 == FDC1) break;
      InitUniform();
      kvxsbRandUni(&FUniformState, Samples, N);
      CheckWritten(Samples, N);
      break;
    case stGaussNoise:
      if (!(FDC2 > 0)) break;
      InitGauss();
      kvxsbRandGaus(&FGaussState, Samples, N);
      CheckWritten(Samples, N);
      break;
    default:
      // An ordinal outside the enumeration (a damaged form) names no signal.
      throw EEntryInvalid();
  }
}

void TSignalGeneration::GenerateImpuls(float* Samples, int32_t N, float T) {
  // Zero frequencies would make every term 0 / 0.
  if (FSF1 == 0) SetSF1(1);
  if (FSF2 == 0) SetSF2(1);
  if (FSF3 == 0) SetSF3(1);
  const int64_t c = FCounter;
  const double dcSum = static_cast<double>(FDC1) + FDC2 + FDC3;
  const double divisor = static_cast<double>(N) * FFDV;
  const float sf[3] = {FSF1, FSF2, FSF3};
  const float sa[3] = {FSA1, FSA2, FSA3};
  const float sp[3] = {FSP1, FSP2, FSP3};
  double scale[3], offset[3];
  for (int j = 0; j < 3; ++j) {
    scale[j] = 2.0 * sf[j] * static_cast<double>(T);
    offset[j] = sp[j] / 180.0;
  }
  double x[kChunk];
  for (int32_t i0 = 1; i0 < N; i0 += kChunk) {
    const int m = static_cast<int>(std::min<int64_t>(kChunk, N - i0));
    for (int q = 0; q < m; ++q) {
      const double k = static_cast<double>(c + i0 + q);
      double v = 0;
      for (int j = 0; j < 3; ++j) {
        // The numerator runs at (j + 1) times the frequency, the denominator
        // at the frequency itself.
        const double u = scale[j] * k / divisor;
        const double term = sa[j] * std::sin(kPi * ((j + 1) * u + offset[j])) / (kPi * u);
        v = j == 0 ? term : v + term;
      }
      x[q] = v + dcSum;
    }
    StorePass(x, Samples + i0, m);
  }
  Samples[0] = 0;
}

}  // namespace vandrel
