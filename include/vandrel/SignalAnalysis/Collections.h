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

namespace vandrel {

// Spectrum analyses run as one.
class VANDREL_API TFFTList : public TAnalysisList {
  VANDREL_CLASS_INFO()

 public:
  explicit TFFTList(TComponent* AOwner = nullptr);
  ~TFFTList() override;

  // Appends Item (null leaves an unassigned entry); the collection destroys
  // it with itself unless it is removed first.
  void Add(TAmpltAnalysis* Item);
  // Creates a TFFTAnalysis owned by this collection with MPoint set to
  // MPoint (may be null), appends it and answers it.
  TFFTAnalysis* AddAnalysis(TSpectrumPoint* MPoint);
  // Removes like DeleteAnalysis: entry Index leaves the list, the analysis
  // is not destroyed; Index >= Count() is ignored, a negative one raises
  // EListError.
  void Delete(int Index) { DeleteAnalysis(Index); }

  // The member at Index; EListError outside 0 .. Count() - 1.
  TAmpltAnalysis* Value(int Index) const;
  TAmpltAnalysis* GetValue(int Index) const { return Value(Index); }
  // Replaces entry Index without destroying the former member; EListError
  // outside 0 .. Count() - 1.
  void SetValue(int Index, TAmpltAnalysis* Item);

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

  void GetChildren(std::vector<TComponent*>& Children) const override;
  void AdoptChild(TComponent* Child) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  template <class F>
  void ForEach(F Apply);
};

// Time analyses run as one.
class VANDREL_API TTimeList : public TAnalysisList {
  VANDREL_CLASS_INFO()

 public:
  explicit TTimeList(TComponent* AOwner = nullptr);
  ~TTimeList() override;

  // As TFFTList: Add, AddAnalysis (a TTimeAnalysis), Delete, Value, SetValue.
  void Add(TTimeAnalysis* Item);
  TTimeAnalysis* AddAnalysis(TMeasuringPoint* MPoint);
  void Delete(int Index) { DeleteAnalysis(Index); }
  TTimeAnalysis* Value(int Index) const;
  TTimeAnalysis* GetValue(int Index) const { return Value(Index); }
  void SetValue(int Index, TTimeAnalysis* Item);

  // Broadcast to the members listed at the call.
  void SetMPoint(TMeasuringPoint* Value);
  void SetmSecs(bool Value);
  void SetScaleFactor(float Value);
  void SetWindow(TTimeWindow Value);

  void GetChildren(std::vector<TComponent*>& Children) const override;
  void AdoptChild(TComponent* Child) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  template <class F>
  void ForEach(F Apply);
};

// FIR filters driven as one.
class VANDREL_API TFIRList : public TComponent {
  VANDREL_CLASS_INFO()

 public:
  explicit TFIRList(TComponent* AOwner = nullptr);
  ~TFIRList() override;

  int Count() const { return FList.Count(); }
  // Appends Item (null leaves an unassigned entry); destroyed with the
  // collection unless removed first.
  void Add(TFIRAnalysis* Item);
  // Creates a TFIRAnalysis owned by this collection with MPoint set to
  // MPoint (may be null), appends it and answers it.
  TFIRAnalysis* AddFIR(TMeasuringPoint* MPoint);
  // Entry Index leaves the list without being destroyed; Index >= Count() is
  // ignored, a negative one raises EListError.
  void Delete(int Index);
  TFIRAnalysis* Value(int Index) const;
  TFIRAnalysis* GetValue(int Index) const { return Value(Index); }
  void SetValue(int Index, TFIRAnalysis* Item);
  // Filters with each member listed at the call, in list order, so filters
  // on one point run as a chain.
  void ProcessData();

  void GetChildren(std::vector<TComponent*>& Children) const override;
  void AdoptChild(TComponent* Child) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TList FList{16};
};

// Signal generators driven as one.
class VANDREL_API TSignalList : public TComponent {
  VANDREL_CLASS_INFO()

 public:
  explicit TSignalList(TComponent* AOwner = nullptr);
  ~TSignalList() override;

  int Count() const { return FList.Count(); }
  // Appends Item (null leaves an unassigned entry); destroyed with the
  // collection unless removed first.
  void Add(TSignalGeneration* Item);
  // Creates a TSignalGeneration owned by this collection with MPoint set to
  // MPoint (may be null), appends it and answers it.
  TSignalGeneration* AddSignal(TMeasuringPoint* MPoint);
  // Entry Index leaves the list without being destroyed; Index >= Count() is
  // ignored, a negative one raises EListError.
  void Delete(int Index);
  TSignalGeneration* Value(int Index) const;
  TSignalGeneration* GetValue(int Index) const { return Value(Index); }
  void SetValue(int Index, TSignalGeneration* Item);
  // Generates one block with each member listed at the call, in list order.
  void ProcessData();

  void GetChildren(std::vector<TComponent*>& Children) const override;
  void AdoptChild(TComponent* Child) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TList FList{16};
};

}  // namespace vandrel
