/*
 * Keeps a time signal and a spectrum sized to match each other. A length request is rounded up to
 * a power of two, and once CanRetime allows it, every length or sample-time change resizes both
 * buffers and rescales both axes.
 */
#include <bit>
#include <cstdint>

#include "vandrel/MeasuringPoint.h"

namespace vandrel {

namespace {
// Requests above this are clamped, so the largest length the point can reach is 2^28 = 268435456.
constexpr int32_t kLargestRequest = 200000000;
}

const TClassInfo& TSpectrumPoint::StaticClassInfo() {
  static const TClassInfo Info =
      MakeClassInfo<TSpectrumPoint, TMeasuringPoint>("TSpectrumPoint", {});
  return Info;
}

TSpectrumPoint::TSpectrumPoint(TComponent* AOwner) : TMeasuringPoint(AOwner) {
  FSpectrum = std::make_unique<TSpectrum>();
  FTimeSignal = std::make_unique<TTImeSignal>();
}

TSpectrumPoint::~TSpectrumPoint() {
  FSpectrum.reset();
  FTimeSignal.reset();
}

void TSpectrumPoint::SetSampleTime(float Value) {
  FSampleTime = Value;
  if (CanRetime()) ApplyTimingChanges();
}

void TSpectrumPoint::SetLength(int32_t Value) {
  // The smallest power of two not below the request; 0 and negative requests
  // have no base-2 logarithm to round.
  if (Value == 0) throw EZeroDivide();
  if (Value < 0) throw EInvalidOp();
  if (Value > kLargestRequest) Value = kLargestRequest;
  FLength = static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(Value)));
  if (CanRetime()) ApplyTimingChanges();
}

void TSpectrumPoint::ApplyTimingChanges() {
  TTImeSignal& ts = *FTimeSignal;
  ts.SetLength(FLength);
  // Half the time length, truncated: 1024 gives 512 lines, and 1 gives 0.5 + 0.1, which truncates
  // to 0.
  FSpectrum->SetLength(static_cast<int32_t>(FLength / 2.0 + 0.1));
  SetTimeAxis();
  FSpectrum->SetMinX(0);
  // Runs after SetTimeAxis because it reads the time axis span: 1024 samples over 0.5 give MaxX
  // 1024 / 2 / 0.5 = 1024.
  FSpectrum->SetMaxX(static_cast<float>(static_cast<double>(ts.Length()) / 2 / ts.MaxX()));
}

}  // namespace vandrel
