/*
 * Holds typed lists of analyses and processors, each created by AddNew bound to a measuring point.
 * Broadcast setters pass one value through ForEach to the matching setter of the members, so the
 * members share one configuration. The FFT and time lists register under TAnalysisList; the FIR
 * and signal lists register under TComponent and are driven through ProcessData rather than
 * AnalyzeData.
 */
#include "vandrel/SignalAnalysis/Collections.h"

namespace vandrel {

// The analysis lists store their members as TAnalysis pointers, the form the
// inherited list reads them back in.

// ---------------------------------------------------------------------------
// TFFTList

const TClassInfo& TFFTList::StaticClassInfo() {
  // Reflection names TAnalysisList as the parent, so stored forms treat this list as an analysis
  // list.
  static const TClassInfo Info = MakeClassInfo<TFFTList, TAnalysisList>("TFFTList", {});
  return Info;
}

TFFTList::TFFTList(TComponent* AOwner) : TMemberList(AOwner) {}

TFFTAnalysis* TFFTList::AddAnalysis(TSpectrumPoint* MPoint) {
  return AddNew<TFFTAnalysis>(MPoint);
}

void TFFTList::SetAveraging(TAveraging Value) {
  // The lambdas take TAmpltAnalysis&, so each broadcast uses the amplitude-analysis setters, and
  // every one of them marks the member dirty.
  ForEach([&](TAmpltAnalysis& a) { a.SetAveraging(Value); });
}
void TFFTList::SetDCDump(bool Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetDCDump(Value); });
}
void TFFTList::SetExponentialDecay(int32_t Value) {
  // Each member clamps a decay below 1 up to 1.
  ForEach([&](TAmpltAnalysis& a) { a.SetExpDecay(Value); });
}
void TFFTList::SetLogarithmic(bool Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetLogarithmic(Value); });
}
void TFFTList::SetLogdBSpan(TLogDBSpan Value) {
  // Each member maps the span to 60, 90, 120 or 150 dB, and to 120 for any other value.
  ForEach([&](TAmpltAnalysis& a) { a.SetLogDBSpan(Value); });
}
void TFFTList::SetLogType(TLogType Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetLogType(Value); });
}
void TFFTList::SetMPoint(TSpectrumPoint* Value) {
  // Pointing every member at one point also clears each member's running average.
  ForEach([&](TAmpltAnalysis& a) { a.SetMPoint(Value); });
}
void TFFTList::SetScaleFactor(float Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetScaleFactor(Value); });
}
void TFFTList::SetWindow(TTimeWindow Value) {
  // Forwards to SetTimeWindow, the amplitude analysis's own name for the setting.
  ForEach([&](TAmpltAnalysis& a) { a.SetTimeWindow(Value); });
}
void TFFTList::SetSpectrumType(TSpectrumType Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetSpectrumType(Value); });
}

// ---------------------------------------------------------------------------
// TTimeList

const TClassInfo& TTimeList::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TTimeList, TAnalysisList>("TTimeList", {});
  return Info;
}

TTimeList::TTimeList(TComponent* AOwner) : TMemberList(AOwner) {}

TTimeAnalysis* TTimeList::AddAnalysis(TMeasuringPoint* MPoint) {
  return AddNew<TTimeAnalysis>(MPoint);
}

void TTimeList::SetMPoint(TMeasuringPoint* Value) {
  ForEach([&](TTimeAnalysis& a) { a.SetMPoint(Value); });
}
void TTimeList::SetmSecs(bool Value) {
  ForEach([&](TTimeAnalysis& a) { a.SetmSecs(Value); });
}
void TTimeList::SetScaleFactor(float Value) {
  ForEach([&](TTimeAnalysis& a) { a.SetScaleFactor(Value); });
}
void TTimeList::SetWindow(TTimeWindow Value) {
  ForEach([&](TTimeAnalysis& a) { a.SetWindow(Value); });
}

// ---------------------------------------------------------------------------
// TFIRList

const TClassInfo& TFIRList::StaticClassInfo() {
  // Unlike the FFT and time lists, this list registers directly under TComponent.
  static const TClassInfo Info = MakeClassInfo<TFIRList, TComponent>("TFIRList", {});
  return Info;
}

TFIRList::TFIRList(TComponent* AOwner) : TMemberList(AOwner) {}

TFIRAnalysis* TFIRList::AddFIR(TMeasuringPoint* MPoint) {
  return AddNew<TFIRAnalysis>(MPoint);
}

void TFIRList::ProcessData() {
  // Runs each FIR member's ProcessData in turn; the list has no AnalyzeData of its own.
  ForEach([](TFIRAnalysis& f) { f.ProcessData(); });
}

// ---------------------------------------------------------------------------
// TSignalList

const TClassInfo& TSignalList::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TSignalList, TComponent>("TSignalList", {});
  return Info;
}

TSignalList::TSignalList(TComponent* AOwner) : TMemberList(AOwner) {}

TSignalGeneration* TSignalList::AddSignal(TMeasuringPoint* MPoint) {
  return AddNew<TSignalGeneration>(MPoint);
}

void TSignalList::ProcessData() {
  // Runs each generator's ProcessData in turn, in the same way as the FIR list.
  ForEach([](TSignalGeneration& g) { g.ProcessData(); });
}

}  // namespace vandrel
