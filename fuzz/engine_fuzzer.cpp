// Fuzzes the engine through its C interface with sequences of calls on two
// filter records and one record of each generator: the input is read as a
// stream of operations and their arguments. Every call either works or
// reports; the buffers the harness passes are always as large as the call's
// contract asks, so any write outside them is the engine's.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "dsp/kvx.h"

namespace {

// Reads operation arguments from the fuzzer's bytes; past the end every
// read gives zeros.
class TInput {
 public:
  TInput(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  bool More() const { return FPos < FSize; }
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  float Float() {
    const int32_t bits = Int();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // A count: mostly small, sometimes any 32-bit value up to 2^20 (zero and
  // negative ones included). Larger requests are valid and would be
  // honoured; they are left out so that a run measures the engine rather
  // than the filling of gigabytes.
  int32_t Count(int32_t Small) {
    const uint8_t b = Byte();
    if (b != 255) return b % (Small + 1);
    const int32_t v = Int();
    return v > kLargestCount ? v & (kLargestCount - 1) : v;
  }
  static constexpr int32_t kLargestCount = int32_t{1} << 20;
  // Fills N floats (N within the harness's own sizes).
  void Floats(float* Out, size_t N) {
    for (size_t i = 0; i < N; ++i) Out[i] = (Byte() % 8 == 0) ? Float() : (Byte() - 128) / 16.0f;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

constexpr int32_t kMaxTaps = 300;
constexpr int32_t kMaxFactor = 24;
constexpr int32_t kMaxBlock = 4096;             // values per block call, inputs and outputs
constexpr int32_t kMaxOrder = 16;               // transforms and tables made by the harness
constexpr int64_t kMaxWork = int64_t{1} << 18;  // multiply-adds per block call

// Taps and history: null, or an array as long as the filter's contract asks.
const float* TapsOrNull(TInput& In, std::vector<float>& Store, int64_t Needed) {
  if (In.Byte() % 4 == 0 || Needed <= 0 || Needed > 4 * kMaxTaps) return nullptr;
  Store.assign(static_cast<size_t>(Needed), 0.0f);
  In.Floats(Store.data(), Store.size());
  return Store.data();
}

void FirInit(TInput& In, FirState& State) {
  std::vector<float> taps, history;
  const int32_t len = In.Count(kMaxTaps);
  const float* t = TapsOrNull(In, taps, len);
  const float* d = TapsOrNull(In, history, int64_t{len} - 1);
  kvxsFirInit(len > kMaxTaps ? nullptr : t, len, len > kMaxTaps ? nullptr : d, &State);
}

void FirInitMr(TInput& In, FirState& State) {
  std::vector<float> taps, history;
  const int32_t len = In.Count(kMaxTaps);
  const int32_t up = In.Count(kMaxFactor), upPhase = In.Count(kMaxFactor);
  const int32_t down = In.Count(kMaxFactor), downPhase = In.Count(kMaxFactor);
  const bool sane = len >= 0 && len <= kMaxTaps && up >= 1 && up <= kMaxFactor;
  const float* t = sane ? TapsOrNull(In, taps, len) : nullptr;
  const float* d = sane ? TapsOrNull(In, history, (int64_t{up} + len - 1) / up) : nullptr;
  kvxsFirInitMr(t, len, d, up, upPhase, down, downPhase, &State);
}

// A block call with buffers sized from what the record says it is.
void FirBlock(TInput& In, FirState& State, std::vector<float>& A, std::vector<float>& B) {
  int64_t up = 1, down = 1, taps = 1;
  if (State.initMarker == &State) {
    taps = State.tapsLen > 1 ? State.tapsLen : 1;
    if (State.isMultiRate) {
      up = State.upFactor;
      down = State.downFactor;
    }
  }
  const int32_t asked = In.Count(kMaxBlock);
  int32_t iters = asked;
  if (iters > 0) {
    // Within the arrays, and within a budget of multiply-adds per call.
    const int64_t per = up > down ? up : down;
    if (per <= 0 || per > kMaxBlock) return;
    if (int64_t{iters} * per > kMaxBlock) iters = static_cast<int32_t>(kMaxBlock / per);
    const int64_t work = int64_t{iters} * per * taps;
    if (work > kMaxWork)
      iters = static_cast<int32_t>(std::max<int64_t>(1, kMaxWork / (per * taps)));
  }
  // The inputs the call reads: the first from the fuzzer's bytes, the rest
  // silence, so that a replayed input repeats the run exactly.
  const size_t inputs = iters > 0 ? static_cast<size_t>(iters * down) : 0;
  const size_t given = std::min<size_t>(inputs, In.Byte());
  In.Floats(A.data(), given);
  std::fill(A.begin() + static_cast<std::ptrdiff_t>(given),
            A.begin() + static_cast<std::ptrdiff_t>(inputs), 0.0f);
  kvxsbFir(&State, A.data(), B.data(), iters);
}

void Transform(TInput& In, std::vector<float>& A, std::vector<float>& B) {
  // Mostly small orders, the larger ones now and then (each costs tables
  // and milliseconds), and sometimes any 32-bit order for the checks.
  const uint8_t pick = In.Byte();
  int32_t order = pick < 224 ? pick % 11 : 11 + (pick - 224) % (kMaxOrder - 10);
  if (pick >= 250) order = In.Int();
  int32_t flags = In.Int();
  // Any call of an order from 2 to 31 but Free makes that order's tables
  // first (2^order floats and more): beyond the harness's bound only Free
  // is asked for.
  if (order > kMaxOrder && order <= 31) flags |= KVX_Free;
  if (order >= 0 && order <= kMaxOrder) {
    // The first values from the fuzzer's bytes, the rest silence.
    const size_t n = size_t{1} << order, given = std::min<size_t>(n, 256);
    In.Floats(A.data(), given);
    std::fill(A.begin() + static_cast<std::ptrdiff_t>(given),
              A.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
  }
  const bool nullIn = In.Byte() % 16 == 0, nullOut = In.Byte() % 16 == 0;
  kvxsRealFftlNip(nullIn ? nullptr : A.data(), nullOut ? nullptr : B.data(), order, flags);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vandrel::fuzz::QuietReports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TInput in(Data, Size);
  FirState firs[2] = {};
  UniformRandState uniform = {};
  GaussRandState gauss = {};
  // The arrays outlive the input: a fresh pair per input would cost more
  // than most call sequences. What a call reads is filled by the harness
  // first; what it leaves behind is never read as input.
  static std::vector<float> a(size_t{1} << kMaxOrder > kMaxBlock ? size_t{1} << kMaxOrder
                                                                 : kMaxBlock);
  static std::vector<float> b(a.size());
  for (int ops = 0; in.More() && ops < 32; ++ops) {
    const uint8_t op = in.Byte();
    FirState& fir = firs[(op >> 4) & 1];
    switch (op % 12) {
      case 0:
        FirInit(in, fir);
        break;
      case 1:
        FirInitMr(in, fir);
        break;
      case 2:
        FirBlock(in, fir, a, b);
        break;
      case 3: {
        const float y = kvxsFir(&fir, in.Float());
        (void)y;
        break;
      }
      case 4:
        kvxFirFree(&fir);
        break;
      case 5:
        kvxsRandUniInit(in.Float(), in.Float(), in.Float(), &uniform);
        break;
      case 6: {
        const int32_t n = in.Count(kMaxBlock);
        kvxsbRandUni(in.Byte() % 16 ? &uniform : nullptr, in.Byte() % 16 ? b.data() : nullptr,
                     n > kMaxBlock ? kMaxBlock : n);
        break;
      }
      case 7:
        kvxsRandGausInit(in.Float(), in.Float(), in.Float(), &gauss);
        break;
      case 8: {
        const int32_t n = in.Count(kMaxBlock);
        kvxsbRandGaus(in.Byte() % 16 ? &gauss : nullptr, in.Byte() % 16 ? b.data() : nullptr,
                      n > kMaxBlock ? kMaxBlock : n);
        break;
      }
      case 9:
      case 10:
        Transform(in, a, b);
        break;
      default:
        // Null records: every operation checks them.
        kvxsFirInit(nullptr, 1, nullptr, nullptr);
        kvxsbFir(nullptr, a.data(), b.data(), 1);
        kvxFirFree(nullptr);
        break;
    }
  }
  kvxFirFree(&firs[0]);
  kvxFirFree(&firs[1]);
  return 0;
}
