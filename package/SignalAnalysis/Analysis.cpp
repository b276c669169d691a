/*
 * Declares the base analysis component and a list that runs analyses. Reflection exposes Dirty as
 * read-only and Active with a setter. The base AnalyzeData, and TEvents' Detect and React, throw
 * EAbstractError, so a subclass must override any of them it is called through. TAnalysisList's
 * AnalyzeData calls each assigned member's AnalyzeData in index order.
 */
#include "vandrel/SignalAnalysis/Analysis.h"

namespace vandrel {

const TClassInfo& TAnalysis::StaticClassInfo() {
  using C = TAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TComponent>(
      "TAnalysis",
      {ReadOnlyProperty("Dirty", &C::Dirty), Property("Active", &C::Active, &C::SetActive)});
  return Info;
}

TAnalysis::TAnalysis(TComponent* AOwner) : TComponent(AOwner) {}

void TAnalysis::AnalyzeData() {
  throw EAbstractError();
}

const TClassInfo& TAnalysisList::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TAnalysisList, TComponent>("TAnalysisList", {});
  return Info;
}

TAnalysisList::TAnalysisList(TComponent* AOwner) : TComponent(AOwner) {}

TAnalysisList::~TAnalysisList() = default;

void TAnalysisList::DeleteAnalysis(int Index) {
  // An index at or past Count is ignored without error; only negative indexes reach FList.
  if (Index >= Count()) return;
  FList.Delete(Index);  // a negative index raises the list index error
}

void TAnalysisList::Delete(int) {}

void TAnalysisList::AnalyzeData() {
  // Unassigned entries (a collection's SetValue may leave them) are skipped;
  // a run that shortens the list ends at its new end.
  const int count = Count();
  // count is taken once, so members appended during a run wait for the next run, while the live
  // Count check stops at a shortened end.
  for (int i = 0; i < count && i < Count(); ++i)
    if (TAnalysis* a = Items(i)) a->AnalyzeData();
}

const TClassInfo& TSklopAnaliz::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TSklopAnaliz, TAnalysisList>("TSklopAnaliz", {});
  return Info;
}

const TClassInfo& TEvents::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TEvents, TComponent>("TEvents", {});
  return Info;
}

void TEvents::Detect() {
  throw EAbstractError();
}
void TEvents::React() {
  throw EAbstractError();
}

const TClassInfo& TAmpltEvent::StaticClassInfo() {
  static const TClassInfo Info = MakeClassInfo<TAmpltEvent, TEvents>("TAmpltEvent", {});
  return Info;
}

}  // namespace vandrel
