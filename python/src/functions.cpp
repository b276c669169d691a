// The array layer: functions over numpy arrays built on the package's
// components and the engine. Arrays are read where they lie when they are
// float32 and C-contiguous; the computation runs without the GIL on objects
// that no other thread can see.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common.h"
#include "vandrel/Dsp.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/SignalAnalysis/Alarm.h"
#include "vandrel/SignalAnalysis/AmpltAnalysis.h"
#include "vandrel/SignalAnalysis/FIRFilterAnalysis.h"
#include "vandrel/SignalAnalysis/ScalarAnalysis.h"
#include "vandrel/SignalAnalysis/SpectrumFacts.h"
#include "vandrel/Storing.h"

namespace vpy {

namespace {

using Float32 = py::array_t<float, py::array::c_style>;

// The longest signal a spectrum point holds.
constexpr int64_t kMaxSpectrumSamples = int64_t{1} << 28;

// A float32 array that owns Values without copying them.
Float32 Adopt(std::vector<float>&& Values) {
  // The vector moves to the heap and the capsule deletes it when numpy frees the array, so the
  // array reads the samples where they lie for as long as it lives.
  auto* held = new std::vector<float>(std::move(Values));
  py::capsule owner(held, [](void* p) { delete static_cast<std::vector<float>*>(p); });
  return Float32(static_cast<py::ssize_t>(held->size()), held->data(), owner);
}

// Positive and finite, and so a usable rate or span.
void CheckPositive(double Value, const char* Name) {
  // The negated comparison also rejects NaN, which fails every comparison; isfinite then rejects
  // positive infinity.
  if (!(Value > 0) || !std::isfinite(Value))
    throw py::value_error(std::string(Name) + " must be a positive finite number");
}

// ---------------------------------------------------------------------------
// Spectrum

py::tuple Spectrum(py::handle X, double Fs, int Window, int Kind, float Scale, int Db, int Span,
                   int Averaging, int Decay, bool DcRemove, bool FourQuadrant) {
  Float32 x = AsFloat32(X, "x");
  if (x.ndim() != 1 && x.ndim() != 2)
    throw py::value_error("x must be one signal (1-D) or one signal per row (2-D)");
  CheckPositive(Fs, "fs");
  // A 1-D signal counts as one row, and n is always the length of the last axis.
  const py::ssize_t rows = x.ndim() == 2 ? x.shape(0) : 1;
  const py::ssize_t n = x.shape(x.ndim() - 1);
  if (n < 1) throw py::value_error("x holds no samples");
  if (rows < 1) throw py::value_error("x holds no signal");
  // This bound keeps bit_ceil(n) within 2**28, so the padded length below fits the int32_t the
  // engine takes.
  if (n > kMaxSpectrumSamples) throw py::value_error("a spectrum takes at most 2**28 samples");
  if (Window < 0 || Window > vandrel::wtExponent) throw py::value_error("unknown window");
  if (Kind < 0 || Kind > vandrel::atPower) throw py::value_error("unknown kind");
  if (Db < 0 || Db > 2) throw py::value_error("unknown decibel reference");
  if (Span < 0 || Span > vandrel::ls150)
    throw py::value_error("db_span must be 60, 90, 120 or 150");
  if (Averaging < 0 || Averaging > vandrel::avInfiniteExponential)
    throw py::value_error("unknown averaging");
  if (Decay < 1) throw py::value_error("decay must be at least 1");
  if (!(Scale >= 0) || !std::isfinite(Scale))
    throw py::value_error("scale must be a finite number not below 0");

  // Each record is zero-padded to the next power of two: n = 1000 gives N = 1024 and L = 512
  // lines, and n = 1 gives N = 1 and L = 0, so no lines are copied.
  const int32_t N = static_cast<int32_t>(std::bit_ceil(static_cast<uint64_t>(n)));
  const int32_t L = N / 2;
  // The sample time is the span of the padded record, for example 1024 / 2048 Hz = 0.5 s; an
  // extreme fs can round this float to 0 or infinity.
  const float sampleTime = static_cast<float>(N / Fs);
  if (!(sampleTime > 0) || !std::isfinite(sampleTime))
    throw py::value_error("fs gives no usable time span for the signal");
  // Per-row output is only for 2-D input without averaging; with averaging every row feeds one
  // analysis, and a single averaged spectrum of L lines is returned.
  const bool perRow = x.ndim() == 2 && Averaging == vandrel::avNone;
  Float32 levels = perRow ? Float32({rows, static_cast<py::ssize_t>(L)}) : Float32(L);
  Float32 phases = perRow ? Float32({rows, static_cast<py::ssize_t>(L)}) : Float32(L);
  const float* in = x.data();
  // NaN or infinity in a signal is a sensor fault, never a spectrum.
  for (py::ssize_t i = 0; i < rows * n; ++i)
    if (!std::isfinite(in[i]))
      throw py::value_error("x holds NaN or infinity (row " + std::to_string(i / n) + ", sample " +
                            std::to_string(i % n) + "): a sensor fault has no spectrum");
  float* outLevels = levels.mutable_data();
  float* outPhases = phases.mutable_data();
  // This stays 0 only if the block below throws.
  uint32_t averages = 0;

  TMessageScope scope;
  {
    // From here to the closing brace, the code touches only raw buffers and engine objects, never
    // a Python object.
    py::gil_scoped_release release;
    // The analysis is declared after the point, so it is destroyed first while the point it refers
    // to still exists.
    auto point = std::make_unique<vandrel::TSpectrumPoint>(nullptr);
    point->SetLength(N);
    point->SetSampleTime(sampleTime);
    vandrel::TTImeSignal* signal = point->TimeSignal();
    // A failed allocation leaves a signal of the wrong length or with no data; without this check
    // the memcpy below would write through it.
    if (signal->Length() != N || signal->Data() == nullptr) throw vandrel::EOutOfMemory();
    auto analysis = std::make_unique<vandrel::TFFTAnalysis>(nullptr);
    analysis->SetMPoint(point.get());
    analysis->SetTimeWindow(static_cast<vandrel::TTimeWindow>(Window));
    analysis->SetSpectrumType(static_cast<vandrel::TSpectrumType>(Kind));
    analysis->SetScaleFactor(Scale);
    analysis->SetDCDump(DcRemove);
    analysis->SetAveraging(static_cast<vandrel::TAveraging>(Averaging));
    analysis->SetExpDecay(Decay);
    analysis->SetLogDBSpan(static_cast<vandrel::TLogDBSpan>(Span));
    // Line 0 the mean, the record windowed over its own n samples before
    // the padding, the phase by quadrant when asked; the lines stay linear
    // and are converted to dB here (10 log10 for power).
    analysis->SetDCLine(true);
    analysis->SetRecordLength(static_cast<int32_t>(n));
    analysis->SetFourQuadrantPhase(FourQuadrant);
    analysis->SetLogarithmic(false);
    // Span is checked against ls150 above and indexes this table of dB ranges in the order the
    // error message gives.
    static constexpr double kSpans[] = {60, 90, 120, 150};
    // Power lines are converted with 10 log10 and RMS or peak lines as amplitudes; every kind
    // other than power and RMS counts as peak.
    const vandrel::TSpectrumQuantity quantity = Kind == vandrel::atPower ? vandrel::sqPower
                                                : Kind == vandrel::atRMS ? vandrel::sqRMS
                                                                         : vandrel::sqPeak;
    auto toDB = [&](float* Lines) {
      // With Db 0 the lines stay linear; Db 1 and Db 2 both convert, and Db == 1 selects the
      // reference passed to LinesToDecibels.
      if (Db != 0) vandrel::LinesToDecibels(quantity, Lines, L, kSpans[Span], Db == 1);
    };
    vandrel::TSpectrum* spectrum = point->Spectrum();
    for (py::ssize_t r = 0; r < rows; ++r) {
      float* data = signal->Data();
      // Each row is copied into the point's buffer and the tail from n to N is zeroed again on
      // every pass, so no row sees what the previous analysis left there.
      std::memcpy(data, in + r * n, static_cast<size_t>(n) * sizeof(float));
      std::fill(data + n, data + N, 0.0f);
      // With averaging on, each call folds this row into the spectrum the point holds, so only the
      // state after the last row is read.
      analysis->AnalyzeData();
      if (L > 0 && perRow) {
        std::memcpy(outLevels + r * L, spectrum->Amplt(), L * sizeof(float));
        std::memcpy(outPhases + r * L, spectrum->Phase(), L * sizeof(float));
        toDB(outLevels + r * L);
      }
    }
    // This covers 1-D input and averaged 2-D input: the final spectrum is read once into the 1-D
    // outputs.
    if (L > 0 && !perRow) {
      std::memcpy(outLevels, spectrum->Amplt(), L * sizeof(float));
      std::memcpy(outPhases, spectrum->Phase(), L * sizeof(float));
      toDB(outLevels);
    }
    // Without averaging the count is 1, even when several rows were analysed one by one.
    averages = Averaging == vandrel::avNone ? 1 : analysis->AveragedSpectrum();
  }
  scope.Finish();
  // The tuple is the level lines, the phase lines, the padded length N and the number of averages.
  return py::make_tuple(levels, phases, N, averages);
}

// ---------------------------------------------------------------------------
// Real FFT

// Layout 0 packed, 1 permuted (both N floats), 2 the N/2 + 1 complex bins.
py::array RealFft(py::handle X, bool Inverse, int Layout, bool ScaleInverse) {
  Float32 x = AsFloat32(X, "x");
  if (x.ndim() < 1) throw py::value_error("x must have at least one dimension");
  if (Layout < 0 || Layout > 2) throw py::value_error("unknown layout");
  const py::ssize_t n = x.shape(x.ndim() - 1);
  // The length must be a power of two because the engine takes its order, log2 of the length.
  if (n < 1 || !std::has_single_bit(static_cast<uint64_t>(n)) || n > (int64_t{1} << 30))
    throw py::value_error(
        "the length of the last axis must be a power of two from 1 to 2**30, not " +
        std::to_string(n));
  // For n = 1024 the order is 10.
  const int32_t order = std::countr_zero(static_cast<uint64_t>(n));
  std::vector<py::ssize_t> shape(x.shape(), x.shape() + x.ndim());
  const bool complex = Layout == 2;
  // The complex layout replaces the last axis with n/2 + 1 bins: n = 8 gives 5 complex values,
  // which is 10 floats.
  if (complex) shape.back() = n / 2 + 1;
  py::array out =
      complex ? py::array(py::array_t<std::complex<float>>(shape)) : py::array(Float32(shape));
  // The leading axes are folded into rows, which a C-contiguous array stores back to back.
  const py::ssize_t rows = x.size() / n;
  // Complex rows hold N + 2 floats (2 for N = 1).
  const py::ssize_t stride = complex ? 2 * (n / 2 + 1) : n;
  int32_t flags = (Inverse ? KVX_Inv : KVX_Forw) | (Layout == 0 ? KVX_OutRCPack : KVX_OutRCPerm);
  // The inverse is left unscaled only when it is asked for and ScaleInverse is false.
  if (Inverse && !ScaleInverse) flags |= KVX_NoScale;
  const float* in = x.data();
  float* o = static_cast<float*>(out.mutable_data());
  TMessageScope scope;
  {
    py::gil_scoped_release release;
    // The loop stops at the first row after which the scope holds a message, so later rows keep
    // the zeros or values they were created with.
    for (py::ssize_t r = 0; r < rows && !scope.Any(); ++r) {
      float* row = o + r * stride;
      ::kvxsRealFftlNip(in + r * n, row, order, flags);
      if (complex) {
        // The permuted layout is the complex one but for the places of
        // Re X(N/2) and the two zero imaginary parts.
        if (n > 1) row[n] = row[1];
        row[1] = 0.0f;
        if (n > 1) row[n + 1] = 0.0f;
      }
    }
  }
  scope.Finish();
  return out;
}

// ---------------------------------------------------------------------------
// FIR filtering

// A filter of the engine with its delay line, kept across blocks.
class FirStream {
 public:
  // The constructor validates every argument before any engine call, copies the taps and sets up
  // the filter record through Start().
  FirStream(py::handle Taps, int32_t Up, int32_t Down, int32_t UpPhase, int32_t DownPhase)
      : FUp(Up), FDown(Down), FUpPhase(UpPhase), FDownPhase(DownPhase) {
    Float32 taps = AsFloat32(Taps, "taps");
    if (taps.ndim() != 1 || taps.size() < 1)
      throw py::value_error("taps must be a 1-D array of at least one value");
    CheckedLength(taps.size(), "taps");
    if (Up < 1 || Down < 1) throw py::value_error("up and down must be at least 1");
    if (UpPhase < 0 || UpPhase >= Up) throw py::value_error("up_phase must lie in 0 .. up - 1");
    if (DownPhase < 0 || DownPhase >= Down)
      throw py::value_error("down_phase must lie in 0 .. down - 1");
    // FTaps holds its own copy, so the record no longer depends on the caller's array.
    FTaps.assign(taps.data(), taps.data() + taps.size());
    FState = std::make_unique<FirState>();
    // A zeroed record cannot have initMarker equal to its own address, so the destructor frees
    // only a record that Start() has set up.
    std::memset(FState.get(), 0, sizeof(FirState));
    Start();
  }
  ~FirStream() {
    // A record the engine never set up is left alone.
    if (FState && FState->initMarker == FState.get()) vandrel::kvxFirFree(FState.get());
  }
  // A copy would share one engine record and free it twice.
  FirStream(const FirStream&) = delete;
  FirStream& operator=(const FirStream&) = delete;

  Float32 Process(py::handle X) {
    Float32 x = AsFloat32(X, "x");
    if (x.ndim() != 1) throw py::value_error("x must be a 1-D array");
    // The GIL is released while a block is processed, so two Python threads could otherwise enter
    // the same record at once.
    TBusy busy(*this);
    // Outputs are counted per decimation step: one pending sample plus a block of 10, with down 3
    // and up 2, gives 3 steps and 6 outputs, and 2 samples are kept for the next call.
    const int64_t total = static_cast<int64_t>(FPending.size()) + x.size();
    const int64_t iters = total / FDown;
    const int64_t produced = iters * FUp;
    // The extra margin of 8 keeps the produced count clear of the int32 limit.
    if (iters > INT32_MAX || produced > INT32_MAX - 8)
      throw py::value_error(
          "the block would give more than 2**31 output samples; pass smaller blocks");
    Float32 out(static_cast<py::ssize_t>(produced));
    const float* in = x.data();
    float* o = out.mutable_data();
    TMessageScope scope;
    {
      py::gil_scoped_release release;
      std::vector<float> joined;
      const float* src = in;
      // Pending samples are joined in front of the new block; without pending samples the engine
      // reads the array directly.
      if (!FPending.empty()) {
        joined.reserve(static_cast<size_t>(total));
        joined.assign(FPending.begin(), FPending.end());
        joined.insert(joined.end(), in, in + x.size());
        src = joined.data();
      }
      if (iters > 0) vandrel::kvxsbFir(FState.get(), src, o, static_cast<int32_t>(iters));
      // If the engine reported a message, the pending samples are left unchanged.
      if (!scope.Any()) {
        const int64_t used = iters * FDown;
        // Only the tail that does not fill a decimation step is kept, always fewer than FDown
        // samples.
        std::vector<float> rest(src + used, src + total);
        FPending.swap(rest);
      }
    }
    scope.Finish();
    return out;
  }

  float Sample(float X) {
    if (FUp != 1 || FDown != 1)
      throw py::value_error("sample() serves single-rate filters only; use process()");
    TBusy busy(*this);
    TMessageScope scope;
    // This call keeps the GIL, since one sample costs little.
    const float y = vandrel::kvxsFir(FState.get(), X);
    scope.Finish();
    return y;
  }

  void Reset() {
    TBusy busy(*this);
    // Pending samples are dropped before the delay line is set up again, so the next block starts
    // a fresh stream.
    FPending.clear();
    Start();
  }

  // A numpy array built without a base copies the data, so callers cannot change the filter's taps
  // through it.
  Float32 Taps() const { return Float32(static_cast<py::ssize_t>(FTaps.size()), FTaps.data()); }
  int32_t Up() const { return FUp; }
  int32_t Down() const { return FDown; }
  int32_t UpPhase() const { return FUpPhase; }
  int32_t DownPhase() const { return FDownPhase; }
  size_t Pending() const { return FPending.size(); }

 private:
  // One thread at a time may use a filter record.
  class TBusy {
   public:
    explicit TBusy(FirStream& S) : FS(S) {
      // exchange returns the previous flag, so a second user sees true and throws; its TBusy is
      // never built, so the flag stays with the thread that holds it.
      if (FS.FBusy.exchange(true)) throw py::value_error("this Fir is in use by another thread");
    }
    ~TBusy() { FS.FBusy = false; }

   private:
    FirStream& FS;
  };

  void Start() {
    TMessageScope scope;
    const int32_t count = static_cast<int32_t>(FTaps.size());
    // Single rate uses the plain set-up; any other up or down uses the multirate set-up with both
    // phases.
    if (FUp == 1 && FDown == 1)
      vandrel::kvxsFirInit(FTaps.data(), count, nullptr, FState.get());
    else
      vandrel::kvxsFirInitMr(FTaps.data(), count, nullptr, FUp, FUpPhase, FDown, FDownPhase,
                             FState.get());
    scope.Finish();
    // A record whose initMarker does not point to itself counts as not set up, whatever the engine
    // reported.
    if (FState->initMarker != FState.get())
      RaiseVandrelError("the engine did not set up the filter");
  }

  std::vector<float> FTaps;
  std::unique_ptr<FirState> FState;
  std::vector<float> FPending;
  int32_t FUp, FDown, FUpPhase, FDownPhase;
  std::atomic<bool> FBusy{false};
};

// The longest filter the component designs.
constexpr int32_t kMaxFirTaps = 5000;

Float32 FirDesign(int Type, float Centre, float Bandwidth, float Tw1, float Tw2, float Attenuation,
                  double Fs) {
  CheckPositive(Fs, "fs");
  // The kind must lie between the low-pass and band-stop members of the engine's filter type.
  if (Type < vandrel::ftLowPass || Type > vandrel::ftBandStop)
    throw py::value_error("unknown filter kind");
  for (float v : {Centre, Bandwidth, Tw1, Tw2})
    if (!(v >= 0) || !std::isfinite(v))
      throw py::value_error("frequencies and widths must be finite and not negative");
  CheckPositive(Attenuation, "attenuation");
  // The component would quietly store 0 for a band beyond the Nyquist frequency.
  if (Centre > Fs / 2 || Bandwidth >= Fs / 2)
    throw py::value_error("centre must lie at or below fs/2 and bandwidth below fs/2");
  // The design sees the rate through a point: fN = Length / (2 SampleTime).
  constexpr int32_t kLength = 1024;
  // The span is chosen so that fN = 1024 / (2 span) equals fs/2: fs = 1000 gives a span of 1.024 s
  // and fN = 500 Hz.
  const float span = static_cast<float>(kLength / Fs);
  if (!(span > 0) || !std::isfinite(span)) throw py::value_error("fs is out of range");
  std::vector<float> taps;
  TMessageScope scope;
  {
    auto point = std::make_unique<vandrel::TTimePoint>(nullptr);
    point->SetLength(kLength);
    point->SetSampleTime(span);
    auto filter = std::make_unique<vandrel::TFIRFilterAnalysis>(nullptr);
    // Automatic recalculation is turned off, so the design runs once, in ApplyChanges, after all
    // parameters are set.
    filter->SetAutoCalculate(false);
    filter->SetMPoint(point.get());
    filter->SetFilterType(static_cast<vandrel::TFilterType>(Type));
    filter->SetCenterFrequency(Centre);
    filter->SetBandwidth(Bandwidth);
    filter->SetTransitionBW1(Tw1);
    filter->SetTransitionBW2(Tw2);
    filter->SetStopBandAtt(Attenuation);
    filter->ApplyChanges();
    // The taps belong to the filter object and are copied out before it is destroyed at the end of
    // the block.
    const vandrel::TTImeSignal* t = filter->Taps();
    if (t->Length() < 1 || t->Data() == nullptr)
      throw py::value_error("no filter can be designed for these band parameters");
    // The component moves a band that does not fit below fs/2 (the centre at
    // least 1 Hz below where fs/2 exceeds 1 Hz); the taps would be those of
    // another filter.
    if (filter->CenterFrequency() != Centre || filter->Bandwidth() != Bandwidth ||
        filter->TransitionBW1() != Tw1 || filter->TransitionBW2() != Tw2)
      throw py::value_error(
          "the band and its transitions must lie within 0 .. fs/2 (the centre at most fs/2 - 1 "
          "where fs/2 exceeds 1)");
    // Without a transition band the design is a single tap, and a band too
    // narrow for the attenuation would need more taps than a filter has.
    const float w1 = filter->TransitionBW1(), w2 = filter->TransitionBW2();
    if (!(w1 > 0) && !(w2 > 0))
      throw py::value_error("a filter needs a transition band wider than 0 (transitions)");
    // The narrower positive transition sets the length: w1 = 50 and w2 = 0 give 50, while w1 = 50
    // and w2 = 20 give 20.
    const float narrowest = w1 > 0 && (w1 < w2 || !(w2 > 0)) ? w1 : w2;
    // This equals fs/2, since the span was set from fs above.
    const auto fN = static_cast<float>(kLength / (2.0 * static_cast<double>(span)));
    int32_t needed = std::numeric_limits<int32_t>::max();
    // A throwing FIRSize leaves needed at INT32_MAX, so it fails the check below like any count
    // that is too large.
    try {
      needed = vandrel::FIRSize(0.0f, narrowest, fN, filter->Ripple());
    } catch (const std::exception&) {
      // beyond any count
    }
    if (needed > kMaxFirTaps) {
      // snprintf truncates to fit the 200-byte buffer rather than overrun it.
      char text[200];
      std::snprintf(text, sizeof text,
                    "a transition band of %g Hz at %g dB needs more than %d taps; give a wider "
                    "transition or a lower attenuation",
                    static_cast<double>(narrowest), static_cast<double>(filter->StopBandAtt()),
                    kMaxFirTaps);
      throw py::value_error(text);
    }
    taps.assign(t->Data(), t->Data() + t->Length());
  }
  scope.Finish();
  // The design runs with the GIL held, and the taps are handed to numpy without a further copy.
  return Adopt(std::move(taps));
}

// ---------------------------------------------------------------------------
// Generators

template <class State, void (*Init)(float, float, float, State*),
          void (*Fill)(State*, float*, int32_t)>
Float32 Generate(py::ssize_t N, float Seed, float A, float B) {
  // A request for zero samples returns an empty array and never calls the engine.
  if (N < 0) throw py::value_error("n must not be negative");
  Float32 out(N);
  if (N == 0) return out;
  float* o = out.mutable_data();
  TMessageScope scope;
  {
    py::gil_scoped_release release;
    // The state is zeroed before Init fills it.
    State state{};
    Init(Seed, A, B, &state);
    // Block calls continue one sequence, so a long request is made in blocks
    // the engine's 32-bit count can hold.
    constexpr py::ssize_t kBlock = py::ssize_t{1} << 30;
    // With N = 2**31 + 5 the engine is called three times, with 2**30, 2**30 and 5 samples; the
    // loop stops after any call that leaves a message.
    for (py::ssize_t done = 0; done < N && !scope.Any(); done += kBlock)
      Fill(&state, o + done, static_cast<int32_t>(std::min(kBlock, N - done)));
  }
  scope.Finish();
  return out;
}

// ---------------------------------------------------------------------------
// Recordings

py::list ReadRecording(const std::string& Path, int32_t MaxSamples) {
  if (MaxSamples < 1) throw py::value_error("max_samples must be at least 1");
  std::error_code ec;
  // An OSError built from (errno, message, path) lets Python fill errno, strerror and filename.
  if (!std::filesystem::is_regular_file(Path, ec)) {
    PyErr_SetObject(PyExc_FileNotFoundError, py::make_tuple(2, "No such recording", Path).ptr());
    throw py::error_already_set();
  }
  const std::string ext = std::filesystem::path(Path).extension().string();
  // The comparison is case-sensitive, so ".SGL" is refused.
  if (ext != ".sgl" && ext != ".bin" && ext != ".dat")
    throw py::value_error("a recording is a .sgl, .bin or .dat file: " + Path);
  // Each record keeps its samples and the time span they cover.
  struct TRecord {
    std::vector<float> Samples;
    float Span;
  };
  std::vector<TRecord> records;
  std::string failure;
  TMessageScope scope;
  {
    // Without the GIL, results collect in C++ objects and become Python objects only after the
    // block.
    py::gil_scoped_release release;
    auto point = std::make_unique<vandrel::TTimePoint>(nullptr);
    auto reader = std::make_unique<vandrel::TFileStoring>(nullptr);
    reader->SetMPoint(point.get());
    reader->SetMaxSamples(MaxSamples);
    reader->SetFileName(Path);
    reader->LoadFile();
    if (!scope.Any() && reader->InputError()) failure = "The input file format is invalid!";
    // Records are numbered from 1, and reading stops at the first failure or message.
    for (int32_t k = 1; k <= reader->RecordCount() && failure.empty() && !scope.Any(); ++k) {
      reader->ProcessRecord(k);
      const vandrel::TTImeSignal* s = point->TimeSignal();
      // A reader that does not tell what it played (older ".dat" readers)
      // leaves the point holding exactly the record.
      const bool told = reader->PlayedCount() > 0;
      const int32_t count = told ? reader->PlayedCount() : point->Length();
      const float span = told ? reader->PlayedSpan() : point->SampleTime();
      const float* data = s != nullptr ? s->Data() : nullptr;
      // The count must also fit the signal buffer, or the copy below would read past its end.
      if (scope.Any() || data == nullptr || count < 1 || count > s->Length()) {
        // When the scope holds a message, the newest one names the failure; otherwise a generic
        // parameter error is used.
        failure = (scope.Any() ? Queue().back().Text : std::string("Invalid file parameter!")) +
                  " (record " + std::to_string(k) + ")";
        break;
      }
      // A record with fewer values than its count plays zeros for the rest:
      // a damaged file, which a caller should not take for the recording.
      if (reader->InputError()) {
        failure = "record " + std::to_string(k) + " holds fewer values than its count of " +
                  std::to_string(count);
        break;
      }
      // Only count samples are copied, even when the buffer is longer.
      records.push_back({std::vector<float>(data, data + count), span});
    }
  }
  const std::vector<TQueued> messages = scope.Take();
  // A failure found in the loop takes precedence over the first queued message.
  std::string text = !failure.empty() ? failure : !messages.empty() ? messages.front().Text : "";
  if (text.find("more than MaxSamples") != std::string::npos)
    text += " (read_recording's max_samples sets the limit)";
  if (!text.empty()) RaiseVandrelError(text);
  py::list out;
  for (TRecord& r : records) {
    // Each entry is the samples, the span and the rate, count / span: 4096 samples over 2 s give
    // 2048.
    const double count = static_cast<double>(r.Samples.size());
    out.append(py::make_tuple(Adopt(std::move(r.Samples)), r.Span, count / r.Span));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Scalar indicators and alarms

py::tuple Indicators(py::handle X) {
  Float32 x = AsFloat32(X, "x");
  if (x.ndim() != 1) throw py::value_error("x must be a 1-D array");
  // The checked length becomes the int32 count the point and the extreme searches take.
  const int32_t n = CheckedLength(x.size(), "x");
  const float* in = x.data();
  float values[5] = {};
  TMessageScope scope;
  {
    py::gil_scoped_release release;
    auto point = std::make_unique<vandrel::TTimePoint>(nullptr);
    point->SetLength(n);
    point->SetSampleTime(1);
    vandrel::TTImeSignal* s = point->TimeSignal();
    // With no samples nothing is copied, and the results are replaced with NaN below.
    if (n > 0) {
      if (s->Length() != n || s->Data() == nullptr) throw vandrel::EOutOfMemory();
      std::memcpy(s->Data(), in, static_cast<size_t>(n) * sizeof(float));
    }
    // The extremes a spectrum or time analysis leaves in the signal, which
    // the peak analysis reads.
    float max = 0, min = 0;
    vandrel::FindMaxA(n, s->Data(), max);
    vandrel::FindMinA(n, s->Data(), min);
    s->SetMaxValue(max);
    s->SetMinValue(min);
    // Each analysis gets its source before it runs: std, rms and peak read the mean, and crest
    // reads peak and std.
    auto mean = std::make_unique<vandrel::TMeanAnalysis>(nullptr);
    auto std = std::make_unique<vandrel::TStdDevAnalysis>(nullptr);
    auto rms = std::make_unique<vandrel::TRMSAnalysis>(nullptr);
    auto peak = std::make_unique<vandrel::TPEAKAnalysis>(nullptr);
    auto crest = std::make_unique<vandrel::TCRESTAnalysis>(nullptr);
    mean->SetMPoint(point.get());
    std->SetMeanAnalysis(mean.get());
    rms->SetMeanAnalysis(mean.get());
    peak->SetMeanAnalysis(mean.get());
    crest->SetPeakAnalysis(peak.get());
    crest->SetRMSAnalysis(std.get());
    vandrel::TSValueAnalysis* chain[] = {mean.get(), std.get(), rms.get(), peak.get(), crest.get()};
    // The order is needed: mean runs first and crest last, after the analyses it reads.
    for (int i = 0; i < 5; ++i) {
      chain[i]->AnalyzeData();
      values[i] = chain[i]->Value();
    }
  }
  scope.Finish();
  // numpy's conventions where the package's would read as a quiet signal:
  // no samples have no mean, one sample no standard deviation (divisor
  // n - 1), and a crest factor of values that are no finite numbers is none.
  const float none = std::numeric_limits<float>::quiet_NaN();
  const char* warning = nullptr;
  // Empty input gives NaN for all five values, and one sample gives NaN for std and crest, each
  // with a RuntimeWarning.
  if (n == 0) {
    for (float& v : values) v = none;
    warning = "x holds no samples: mean, std, rms, peak and crest are NaN";
  } else if (n == 1) {
    values[1] = none;
    values[4] = none;
    warning = "one sample has no standard deviation (divisor n - 1): std and crest are NaN";
  }
  // The package's mean and deviation read 0 where a float32 running sum is
  // no finite number (samples that are NaN or infinite, sums that overflow);
  // here they are what that arithmetic gives, and the spread about a mean
  // that is no number is none.
  float sum = 0;
  // The sum is kept in float32, step by step, as the package's running sum is.
  for (int32_t i = 0; i < n; ++i) sum = sum + in[i];
  // A sum that is not finite gives the mean as sum / n, infinity or NaN as the sum is, while std
  // and peak become NaN.
  if (n > 0 && !std::isfinite(sum)) {
    values[0] = static_cast<float>(static_cast<double>(sum) / n);
    values[1] = none;
    values[3] = none;
  } else if (n > 1) {
    // Squares about the package's mean are added in double and rounded back to float after each
    // step.
    float squares = 0;
    for (int32_t i = 0; i < n; ++i) {
      const double d = static_cast<double>(in[i]) - values[0];
      squares = static_cast<float>(static_cast<double>(squares) + d * d);
    }
    // Only a variance that overflows float changes std, to infinity; otherwise the package's value
    // stands.
    if (!std::isfinite(static_cast<float>(static_cast<double>(squares) / (n - 1))))
      values[1] = std::numeric_limits<float>::infinity();
  }
  // Crest is NaN whenever std or peak is not finite.
  if (!std::isfinite(values[1]) || !std::isfinite(values[3])) values[4] = none;
  // With warnings turned into errors, PyErr_WarnEx fails and its exception propagates to the
  // caller.
  if (warning != nullptr && PyErr_WarnEx(PyExc_RuntimeWarning, warning, 2) < 0)
    throw py::error_already_set();
  return py::make_tuple(values[0], values[1], values[2], values[3], values[4]);
}

int AlarmLevel(float Value, float Warning, float Alarm) {
  // The alarm object lives on the stack: both thresholds and the value are set before CalcAlarms,
  // and the level is read after it.
  vandrel::TAlarm alarm(nullptr);
  alarm.SetWarning(Warning);
  alarm.SetAlarm(Alarm);
  alarm.SetValue(Value);
  alarm.CalcAlarms();
  return alarm.AlarmLevel();
}

}  // namespace

void BindFunctions(py::module_& m) {
  using namespace pybind11::literals;
  // The underscored names are the bindings the Python layer calls; four_quadrant is the only
  // argument with a default.
  m.def("_spectrum", &Spectrum, "x"_a, "fs"_a, "window"_a, "kind"_a, "scale"_a, "db"_a, "span"_a,
        "averaging"_a, "decay"_a, "dc_remove"_a, "four_quadrant"_a = false);
  m.def("_rfft", &RealFft, "x"_a, "inverse"_a, "layout"_a, "scale"_a);
  m.def("_fir_design", &FirDesign, "kind"_a, "centre"_a, "bandwidth"_a, "transition1"_a,
        "transition2"_a, "attenuation"_a, "fs"_a);
  m.def("_uniform", &Generate<UniformRandState, &vandrel::kvxsRandUniInit, &vandrel::kvxsbRandUni>,
        "n"_a, "seed"_a, "low"_a, "high"_a);
  m.def("_gauss", &Generate<GaussRandState, &vandrel::kvxsRandGausInit, &vandrel::kvxsbRandGaus>,
        "n"_a, "seed"_a, "mean"_a, "std"_a);
  m.def("_read_recording", &ReadRecording, "path"_a, "max_samples"_a);
  m.def("_indicators", &Indicators, "x"_a);
  m.def("_alarm_level", &AlarmLevel, "value"_a, "warning"_a, "alarm"_a);

  // The Python object owns one FirStream with its engine record, pending samples and busy flag.
  py::class_<FirStream>(m, "Fir", R"doc(
A FIR filter of the engine that keeps its delay line from block to block, so
that consecutive blocks are filtered as one stream.

Fir(taps, up=1, down=1, up_phase=0, down_phase=0)

taps: the coefficients, taps[0] for the newest sample (as b of
scipy.signal.lfilter). up, down: interpolation and decimation factors; the
stream is upsampled by up (input k at k*up + up_phase), filtered and kept at
positions down_phase + j*down (scipy.signal.upfirdn with both phases 0).
Samples that do not fill a decimation step wait for the next block.
)doc")
      .def(py::init<py::handle, int32_t, int32_t, int32_t, int32_t>(), "taps"_a, "up"_a = 1,
           "down"_a = 1, "up_phase"_a = 0, "down_phase"_a = 0)
      .def("process", &FirStream::Process, "x"_a,
           "Filters the next block of the stream and returns the output samples it completes "
           "(float32).")
      .def("__call__", &FirStream::Process, "x"_a, "The same as process(x).")
      .def("sample", &FirStream::Sample, "x"_a,
           "Filters one sample of a single-rate stream and returns the output.")
      .def("reset", &FirStream::Reset, "Restarts the stream with an empty (zero) delay line.")
      .def_property_readonly("taps", &FirStream::Taps, "A copy of the coefficients (float32).")
      .def_property_readonly("up", &FirStream::Up)
      .def_property_readonly("down", &FirStream::Down)
      .def_property_readonly("up_phase", &FirStream::UpPhase)
      .def_property_readonly("down_phase", &FirStream::DownPhase)
      .def_property_readonly("pending", &FirStream::Pending,
                             "Input samples held for the next decimation step.");
}

}  // namespace vpy
