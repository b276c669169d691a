// Collections: many analyses of one kind configured with one call and run
// with one call.
//
// A collection holds its members in list order and destroys the members it
// still holds when it is destroyed, each once, from index 0 upwards. Members
// made by AddAnalysis, AddFIR or AddSignal are also owned by the collection
// component, so they are destroyed with it even after they left the list. A
// member destroyed by someone else leaves the list at once.
//
// A stored form keeps a collection's members as the collection's child
// objects, in list order, and reading the form puts them back into the list.
// Only members the collection owns can be stored this way: writing a form
// whose collection lists a component owned elsewhere raises EWriteError.
#pragma once

#include <cstdint>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/AmpltAnalysis.h"
#include "vandrel/SignalAnalysis/Analysis.h"
#include "vandrel/SignalAnalysis/FIRFilterAnalysis.h"
#include "vandrel/SignalAnalysis/SignalGeneration.h"
#include "vandrel/SignalAnalysis/TimeAnalysis.h"
#include "vandrel/SignalAnalysis/Types.h"
#include "vandrel/platform/List.h"
#include "vandrel/platform/MemberList.h"

namespace vandrel {

// Spectrum analyses run as one.
class VANDREL_API TFFTList : public TMemberList<TAnalysisList, TAnalysis, TAmpltAnalysis> {
  VANDREL_CLASS_INFO()

 public:
  explicit TFFTList(TComponent* AOwner = nullptr);

  // Add(Item) appends Item (null leaves an unassigned entry); the collection
  // destroys it with itself unless it is removed first. Value(Index) is the
  // member at Index and SetValue(Index, Item) replaces it without destroying
  // the former member; both raise EListError outside 0 .. Count() - 1.
  // Creates a TFFTAnalysis owned by this collection with MPoint set to
  // MPoint (may be null), appends it and answers it.
  TFFTAnalysis* AddAnalysis(TSpectrumPoint* MPoint);
  // Removes like DeleteAnalysis: entry Index leaves the list, the analysis
  // is not destroyed; Index >= Count() is ignored, a negative one raises
  // EListError.
  void Delete(int Index) { DeleteAnalysis(Index); }

  // Each applies the member setter to the members listed at the call;
  // members added later keep their own settings.
  void SetAveraging(TAveraging Value);
  void SetDCDump(bool Value);
  void SetExponentialDecay(int32_t Value);
  void SetLogarithmic(bool Value);
  void SetLogdBSpan(TLogDBSpan Value);
  void SetLogType(TLogType Value);
  void SetMPoint(TSpectrumPoint* Value);
  void SetScaleFactor(float Value);
  void SetWindow(TTimeWindow Value);
  void SetSpectrumType(TSpectrumType Value);
};

// Time analyses run as one.
class VANDREL_API TTimeList : public TMemberList<TAnalysisList, TAnalysis, TTimeAnalysis> {
  VANDREL_CLASS_INFO()

 public:
  explicit TTimeList(TComponent* AOwner = nullptr);

  // As TFFTList: Add, AddAnalysis (a TTimeAnalysis), Delete, Value, SetValue.
  TTimeAnalysis* AddAnalysis(TMeasuringPoint* MPoint);
  void Delete(int Index) { DeleteAnalysis(Index); }

  // Broadcast to the members listed at the call.
  void SetMPoint(TMeasuringPoint* Value);
  void SetmSecs(bool Value);
  void SetScaleFactor(float Value);
  void SetWindow(TTimeWindow Value);
};

// FIR filters driven as one.
class VANDREL_API TFIRList : public TMemberList<TMemberHolder, TFIRAnalysis, TFIRAnalysis> {
  VANDREL_CLASS_INFO()

 public:
  explicit TFIRList(TComponent* AOwner = nullptr);

  // Count, Delete, Add, Value and SetValue as TFFTList's; Delete removes
  // the entry without destroying it.
  // Creates a TFIRAnalysis owned by this collection with MPoint set to
  // MPoint (may be null), appends it and answers it.
  TFIRAnalysis* AddFIR(TMeasuringPoint* MPoint);
  // Filters with each member listed at the call, in list order, so filters
  // on one point run as a chain.
  void ProcessData();
};

// Signal generators driven as one.
class VANDREL_API TSignalList
    : public TMemberList<TMemberHolder, TSignalGeneration, TSignalGeneration> {
  VANDREL_CLASS_INFO()

 public:
  explicit TSignalList(TComponent* AOwner = nullptr);

  // Count, Delete, Add, Value and SetValue as TFFTList's; Delete removes
  // the entry without destroying it.
  // Creates a TSignalGeneration owned by this collection with MPoint set to
  // MPoint (may be null), appends it and answers it.
  TSignalGeneration* AddSignal(TMeasuringPoint* MPoint);
  // Generates one block with each member listed at the call, in list order.
  void ProcessData();
};

}  // namespace vandrel
