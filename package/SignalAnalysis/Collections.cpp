#include "vandrel/SignalAnalysis/Collections.h"

#include "vandrel/platform/MemberList.h"

namespace vandrel {

// The analysis lists store their members as TAnalysis pointers, the form the
// inherited list reads them back in.

// ---------------------------------------------------------------------------
// TFFTList

const TClassInfo& TFFTList::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TFFTList, TAnalysisList>("TFFTList", {});
  return Info;
}

TFFTList::TFFTList(TComponent* AOwner) : TAnalysisList(AOwner) {
  FList.SetCapacity(16);
}

TFFTList::~TFFTList() {
  members::DestroyAll<TAnalysis>(*this, FList);
}

void TFFTList::Add(TAmpltAnalysis* Item) {
  members::Add<TAnalysis>(*this, FList, Item);
}

TFFTAnalysis* TFFTList::AddAnalysis(TSpectrumPoint* MPoint) {
  auto* analysis = new TFFTAnalysis(this);
  analysis->SetMPoint(MPoint);
  Add(analysis);
  return analysis;
}

TAmpltAnalysis* TFFTList::Value(int Index) const {
  return static_cast<TAmpltAnalysis*>(members::At<TAnalysis>(FList, Index));
}

void TFFTList::SetValue(int Index, TAmpltAnalysis* Item) {
  members::Put<TAnalysis>(*this, FList, Index, Item);
}

template <class F>
void TFFTList::ForEach(F Apply) {
  const int count = Count();
  for (int i = 0; i < count && i < Count(); ++i)
    if (TAmpltAnalysis* a = Value(i)) Apply(*a);
}

void TFFTList::SetAveraging(TAveraging Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetAveraging(Value); });
}
void TFFTList::SetDCDump(bool Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetDCDump(Value); });
}
void TFFTList::SetExponentialDecay(int32_t Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetExpDecay(Value); });
}
void TFFTList::SetLogarithmic(bool Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetLogarithmic(Value); });
}
void TFFTList::SetLogdBSpan(TLogDBSpan Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetLogDBSpan(Value); });
}
void TFFTList::SetLogType(TLogType Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetLogType(Value); });
}
void TFFTList::SetMPoint(TSpectrumPoint* Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetMPoint(Value); });
}
void TFFTList::SetScaleFactor(float Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetScaleFactor(Value); });
}
void TFFTList::SetWindow(TTimeWindow Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetTimeWindow(Value); });
}
void TFFTList::SetSpectrumType(TSpectrumType Value) {
  ForEach([&](TAmpltAnalysis& a) { a.SetSpectrumType(Value); });
}

void TFFTList::GetChildren(std::vector<TComponent*>& Children) const {
  members::StoredChildren<TAnalysis, TAmpltAnalysis>(*this, FList, Children);
}

void TFFTList::AdoptChild(TComponent* Child) {
  members::AdoptChild<TAnalysis, TAmpltAnalysis>(*this, FList, Child);
}

void TFFTList::Notification(TComponent* AComponent, TOperation Operation) {
  TAnalysisList::Notification(AComponent, Operation);
  if (Operation == opRemove) members::Drop<TAnalysis>(FList, AComponent);
}

// ---------------------------------------------------------------------------
// TTimeList

const TClassInfo& TTimeList::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TTimeList, TAnalysisList>("TTimeList", {});
  return Info;
}

TTimeList::TTimeList(TComponent* AOwner) : TAnalysisList(AOwner) {
  FList.SetCapacity(16);
}

TTimeList::~TTimeList() {
  members::DestroyAll<TAnalysis>(*this, FList);
}

void TTimeList::Add(TTimeAnalysis* Item) {
  members::Add<TAnalysis>(*this, FList, Item);
}

TTimeAnalysis* TTimeList::AddAnalysis(TMeasuringPoint* MPoint) {
  auto* analysis = new TTimeAnalysis(this);
  analysis->SetMPoint(MPoint);
  Add(analysis);
  return analysis;
}

TTimeAnalysis* TTimeList::Value(int Index) const {
  return static_cast<TTimeAnalysis*>(members::At<TAnalysis>(FList, Index));
}

void TTimeList::SetValue(int Index, TTimeAnalysis* Item) {
  members::Put<TAnalysis>(*this, FList, Index, Item);
}

template <class F>
void TTimeList::ForEach(F Apply) {
  const int count = Count();
  for (int i = 0; i < count && i < Count(); ++i)
    if (TTimeAnalysis* a = Value(i)) Apply(*a);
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

void TTimeList::GetChildren(std::vector<TComponent*>& Children) const {
  members::StoredChildren<TAnalysis, TTimeAnalysis>(*this, FList, Children);
}

void TTimeList::AdoptChild(TComponent* Child) {
  members::AdoptChild<TAnalysis, TTimeAnalysis>(*this, FList, Child);
}

void TTimeList::Notification(TComponent* AComponent, TOperation Operation) {
  TAnalysisList::Notification(AComponent, Operation);
  if (Operation == opRemove) members::Drop<TAnalysis>(FList, AComponent);
}

// ---------------------------------------------------------------------------
// TFIRList

const TClassInfo& TFIRList::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TFIRList, TComponent>("TFIRList", {});
  return Info;
}

TFIRList::TFIRList(TComponent* AOwner) : TComponent(AOwner) {}

TFIRList::~TFIRList() {
  members::DestroyAll<TFIRAnalysis>(*this, FList);
}

void TFIRList::Add(TFIRAnalysis* Item) {
  members::Add<TFIRAnalysis>(*this, FList, Item);
}

TFIRAnalysis* TFIRList::AddFIR(TMeasuringPoint* MPoint) {
  auto* filter = new TFIRAnalysis(this);
  filter->SetMPoint(MPoint);
  Add(filter);
  return filter;
}

void TFIRList::Delete(int Index) {
  members::Remove(FList, Index);
}

TFIRAnalysis* TFIRList::Value(int Index) const {
  return members::At<TFIRAnalysis>(FList, Index);
}

void TFIRList::SetValue(int Index, TFIRAnalysis* Item) {
  members::Put<TFIRAnalysis>(*this, FList, Index, Item);
}

void TFIRList::ProcessData() {
  const int count = Count();
  for (int i = 0; i < count && i < Count(); ++i)
    if (TFIRAnalysis* f = Value(i)) f->ProcessData();
}

void TFIRList::GetChildren(std::vector<TComponent*>& Children) const {
  members::StoredChildren<TFIRAnalysis, TFIRAnalysis>(*this, FList, Children);
}

void TFIRList::AdoptChild(TComponent* Child) {
  members::AdoptChild<TFIRAnalysis, TFIRAnalysis>(*this, FList, Child);
}

void TFIRList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) members::Drop<TFIRAnalysis>(FList, AComponent);
}

// ---------------------------------------------------------------------------
// TSignalList

const TClassInfo& TSignalList::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TSignalList, TComponent>("TSignalList", {});
  return Info;
}

TSignalList::TSignalList(TComponent* AOwner) : TComponent(AOwner) {}

TSignalList::~TSignalList() {
  members::DestroyAll<TSignalGeneration>(*this, FList);
}

void TSignalList::Add(TSignalGeneration* Item) {
  members::Add<TSignalGeneration>(*this, FList, Item);
}

TSignalGeneration* TSignalList::AddSignal(TMeasuringPoint* MPoint) {
  auto* generator = new TSignalGeneration(this);
  generator->SetMPoint(MPoint);
  Add(generator);
  return generator;
}

void TSignalList::Delete(int Index) {
  members::Remove(FList, Index);
}

TSignalGeneration* TSignalList::Value(int Index) const {
  return members::At<TSignalGeneration>(FList, Index);
}

void TSignalList::SetValue(int Index, TSignalGeneration* Item) {
  members::Put<TSignalGeneration>(*this, FList, Index, Item);
}

void TSignalList::ProcessData() {
  const int count = Count();
  for (int i = 0; i < count && i < Count(); ++i)
    if (TSignalGeneration* g = Value(i)) g->ProcessData();
}

void TSignalList::GetChildren(std::vector<TComponent*>& Children) const {
  members::StoredChildren<TSignalGeneration, TSignalGeneration>(*this, FList, Children);
}

void TSignalList::AdoptChild(TComponent* Child) {
  members::AdoptChild<TSignalGeneration, TSignalGeneration>(*this, FList, Child);
}

void TSignalList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) members::Drop<TSignalGeneration>(FList, AComponent);
}

}  // namespace vandrel
