/*
 * Tests for the list components that hold analyses, generators or filters: setters broadcast to
 * the members listed at the call, one call runs every member in list order, and indexed access and
 * deletion follow fixed index rules. Other tests cover ownership and teardown, where destroying a
 * list, a member or a point in any order drops the links without destroying anything twice.
 * TWatcher detects destruction by recording the addresses reported to it through free
 * notification, so a destroyed object is never touched. The form fixture registers every streamed
 * class so text written by ComponentToString can be read back by StringToComponent and checked
 * member by member.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/FormStorage.h"

namespace vandrel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Told when a watched component is destroyed: destruction is observed
// without touching the destroyed object.
class TWatcher : public TComponent {
 public:
  // The watcher has no owner, and each test declares it before the components it watches, so it is
  // destroyed after them and can still receive their notifications.
  TWatcher() : TComponent(nullptr) {}
  // Registers this watcher with C, so that Notification is called with opRemove when C is
  // destroyed.
  void Watch(TComponent* C) { C->FreeNotification(this); }
  // Counts by address only, so it works after C is gone; a count above 1 would mean one
  // destruction was reported twice.
  int Destroyed(const TComponent* C) const {
    return static_cast<int>(std::count(FGone.begin(), FGone.end(), C));
  }
  int DestroyedCount() const { return static_cast<int>(FGone.size()); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // Only removals are recorded; any other operation is ignored.
    if (Operation == opRemove) FGone.push_back(AComponent);
  }

 private:
  // Addresses of destroyed components, kept only for comparison and never dereferenced.
  std::vector<const TComponent*> FGone;
};

// A sine of amplitude a at f cycles per second, n samples over one second.
void FillSine(TSpectrumPoint& point, int n, double a, double f) {
  point.SetLength(n);
  point.SetSampleTime(1.0f);
  float* data = point.TimeSignal()->Data();
  for (int j = 0; j < n; ++j) data[j] = static_cast<float>(a * std::sin(2 * kPi * f * j / n));
}

TEST(FFTList, BroadcastReachesTheMembersListedAtTheCall) {
  TSpectrumPoint point;
  TFFTList list;
  TFFTAnalysis* first = list.AddAnalysis(&point);
  TFFTAnalysis* second = list.AddAnalysis(&point);
  EXPECT_EQ(first->Owner(), &list);
  EXPECT_EQ(first->MPoint(), &point);
  FillSine(point, 64, 1, 4);
  list.AnalyzeData();
  // Both members must be clean here, so the Dirty checks after SetWindow show that the broadcast
  // reached them.
  ASSERT_FALSE(first->Dirty() || second->Dirty());

  list.SetWindow(wtHanning);
  TFFTAnalysis* late = list.AddAnalysis(&point);
  for (TAmpltAnalysis* a : {first, second}) {
    EXPECT_EQ(a->Window(), wtHanning);
    EXPECT_TRUE(a->Dirty());
  }
  // Added after the broadcast, so it keeps the default window: a broadcast does not become a
  // default for later members.
  EXPECT_EQ(late->Window(), wtRectangular);

  // Every broadcast, with the member setter's own rules (ExpDecay below 1 is 1).
  TSpectrumPoint other;
  list.SetAveraging(avInfiniteLinear);
  list.SetDCDump(true);
  // The member setter raises 0 to 1, and the loop below expects that clamped value on every
  // member.
  list.SetExponentialDecay(0);
  list.SetLogarithmic(true);
  list.SetLogdBSpan(ls60);
  list.SetLogType(ltRelative);
  list.SetMPoint(&other);
  list.SetScaleFactor(2.5f);
  list.SetSpectrumType(atPower);
  for (int i = 0; i < list.Count(); ++i) {
    TAmpltAnalysis* a = list.Value(i);
    EXPECT_EQ(a->Averaging(), avInfiniteLinear);
    EXPECT_TRUE(a->DCDump());
    EXPECT_EQ(a->ExponentialDecay(), 1);
    EXPECT_TRUE(a->Logarithmic());
    EXPECT_EQ(a->DBSpan(), 60);
    EXPECT_EQ(a->LogType(), ltRelative);
    EXPECT_EQ(a->MPoint(), &other);
    EXPECT_EQ(a->ScaleFactor(), 2.5f);
    EXPECT_EQ(a->SpectrumType(), atPower);
  }
}

TEST(TimeList, BroadcastReachesEveryMember) {
  TTimePoint point;
  TTimeList list;
  list.AddAnalysis(&point);
  // A member may start with no point; the SetMPoint broadcast below gives both members the same
  // point.
  list.AddAnalysis(nullptr);
  list.SetMPoint(&point);
  list.SetmSecs(false);
  list.SetScaleFactor(3);
  list.SetWindow(wtBlackman);
  for (int i = 0; i < list.Count(); ++i) {
    TTimeAnalysis* a = list.Value(i);
    EXPECT_EQ(a->MPoint(), &point);
    EXPECT_FALSE(a->mSecs());
    EXPECT_EQ(a->ScaleFactor(), 3.0f);
    EXPECT_EQ(a->Window(), wtBlackman);
  }
}

// Several spectrum analyses over several points run as one call and fill
// every point with its own spectrum.
TEST(FFTList, OneRunFillsEveryPoint) {
  const std::array<double, 3> amplitude{3, 2, 0.5};
  const std::array<double, 3> frequency{50, 100, 7};
  std::array<TSpectrumPoint, 3> points;
  TFFTList list;
  for (size_t p = 0; p < points.size(); ++p) {
    FillSine(points[p], 1024, amplitude[p], frequency[p]);
    list.AddAnalysis(&points[p]);
  }
  // A single ProcessData call must run all three analyses and leave each one clean.
  list.ProcessData();
  for (size_t p = 0; p < points.size(); ++p) {
    const float* amplt = points[p].Spectrum()->Amplt();
    const int line = static_cast<int>(frequency[p]);
    EXPECT_NEAR(amplt[line], amplitude[p], 2e-5 * amplitude[p]) << p;
    EXPECT_LT(std::fabs(amplt[line + 1]), 1e-4) << p;
    EXPECT_FALSE(list.Value(static_cast<int>(p))->Dirty());
  }
}

TEST(FFTList, RemovalKeepsTheAnalysisAliveUntilTheListGoes) {
  TSpectrumPoint point;
  FillSine(point, 64, 1, 4);
  TWatcher watcher;
  auto list = std::make_unique<TFFTList>();
  TFFTAnalysis* a = list->AddAnalysis(&point);
  TFFTAnalysis* b = list->AddAnalysis(&point);
  TFFTAnalysis* c = list->AddAnalysis(&point);
  watcher.Watch(a);
  watcher.Watch(c);

  // Delete(0) drops a, so b moves to index 0; DeleteAnalysis(1) then drops c, which leaves b
  // alone.
  list->Delete(0);  // removes, as DeleteAnalysis does
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Value(0), b);
  list->DeleteAnalysis(1);
  ASSERT_EQ(list->Count(), 1);
  // An index at or past Count is ignored silently, while a negative index throws EListError and
  // leaves the count unchanged.
  list->Delete(1);
  list->DeleteAnalysis(5);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_THROW(list->Delete(-1), EListError);
  EXPECT_THROW(list->DeleteAnalysis(-1), EListError);
  EXPECT_EQ(list->Count(), 1);

  // Removal only unlists a: the list component still owns it, so it keeps working until the list
  // is destroyed.
  a->AnalyzeData();  // removed, still usable
  EXPECT_FALSE(a->Dirty());
  list->AnalyzeData();  // runs b only
  EXPECT_EQ(watcher.DestroyedCount(), 0);
  // a and c were unlisted but are still owned by the list, so each is reported destroyed exactly
  // once.
  list.reset();  // its own members go with it, listed or not
  EXPECT_EQ(watcher.Destroyed(a), 1);
  EXPECT_EQ(watcher.Destroyed(c), 1);
}

TEST(FFTList, IndexedAccessChecksTheIndex) {
  TFFTList list;
  TFFTAnalysis* a = list.AddAnalysis(nullptr);
  // A local analysis used only as the argument to the failing SetValue calls; it never enters the
  // list.
  TFFTAnalysis host;
  EXPECT_EQ(list.GetValue(0), a);
  // With Count 1, both -1 and 1 are out of range. For Value and SetValue, unlike Delete, an index
  // past the end throws.
  for (int bad : {-1, 1}) {
    EXPECT_THROW(list.Value(bad), EListError) << bad;
    EXPECT_THROW(list.SetValue(bad, &host), EListError) << bad;
  }
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Value(0), a);
}

// An unassigned entry left by SetValue is skipped by runs and broadcasts and
// dropped at destruction; the member it replaced is not destroyed by the
// list (the one the list owns goes with the list component).
TEST(FFTList, UnassignedEntriesAreSkipped) {
  TSpectrumPoint point;
  FillSine(point, 64, 1, 4);
  TWatcher watcher;
  auto host = std::make_unique<TFFTAnalysis>();
  watcher.Watch(host.get());
  {
    TFFTList list;
    // host is made outside the list, so the list does not own it; own is created and owned by the
    // list.
    list.Add(host.get());
    TFFTAnalysis* own = list.AddAnalysis(&point);
    watcher.Watch(own);
    // Leaves an empty entry at index 0; Count stays 2, and the broadcast and run below must step
    // over it.
    list.SetValue(0, nullptr);
    list.SetWindow(wtHamming);
    list.AnalyzeData();
    EXPECT_EQ(own->Window(), wtHamming);
    EXPECT_FALSE(own->Dirty());
    // host left the list at the SetValue call, so the later window broadcast does not reach it.
    EXPECT_EQ(host->Window(), wtRectangular);
    // Unlists own too; own is still owned by the list component and goes with it at the end of the
    // scope.
    list.SetValue(1, nullptr);
    EXPECT_EQ(list.Count(), 2);
  }
  // The one destruction is own's; host survives because the list never owned it.
  EXPECT_EQ(watcher.DestroyedCount(), 1);
  EXPECT_EQ(watcher.Destroyed(host.get()), 0);
}

TEST(TimeList, DestroyingTheListDestroysItsMembersOnce) {
  TWatcher watcher;
  TComponent form(nullptr);
  TTimePoint point;
  auto list = std::make_unique<TTimeList>();
  TTimeAnalysis* own = list->AddAnalysis(&point);
  // Three kinds of member: one the list owns, one with no owner, and one owned by the form.
  auto* loose = new TTimeAnalysis(nullptr);
  auto* formOwned = new TTimeAnalysis(&form);
  list->Add(loose);
  list->Add(formOwned);
  // The duplicate entry must not cause a second destruction of loose.
  list->Add(loose);  // listed twice, destroyed once
  for (TComponent* c : {static_cast<TComponent*>(own), static_cast<TComponent*>(loose),
                        static_cast<TComponent*>(formOwned)})
    watcher.Watch(c);
  list.reset();
  // own, loose and formOwned are each destroyed once, even though the form owned formOwned.
  EXPECT_EQ(watcher.DestroyedCount(), 3);
  EXPECT_EQ(form.ComponentCount(), 0) << "the form no longer owns what the list destroyed";
}

// A member that owns another member, or that owns the list itself, takes
// those with it; nothing is destroyed twice.
TEST(FFTList, MembersOwningEachOtherOrTheList) {
  {
    TWatcher watcher;
    auto list = std::make_unique<TFFTList>();
    // parent is owned by the list and child is owned by parent; both are listed, so the list must
    // not destroy child again after parent has taken it.
    TFFTAnalysis* parent = list->AddAnalysis(nullptr);
    auto* child = new TFFTAnalysis(parent);
    list->Add(child);
    watcher.Watch(parent);
    watcher.Watch(child);
    list.reset();
    EXPECT_EQ(watcher.DestroyedCount(), 2);
  }
  {
    TWatcher watcher;
    auto* holder = new TFFTAnalysis(nullptr);
    // In both cases the list is owned by one of its own members, so each side has to let go of the
    // other before destruction.
    auto* list = new TFFTList(holder);
    list->Add(holder);
    watcher.Watch(holder);
    // If holder still owned the list while being destroyed here, it would try to destroy the list
    // a second time.
    delete list;  // destroys holder, which no longer owns the list
    EXPECT_EQ(watcher.Destroyed(holder), 1);
  }
  {
    TWatcher watcher;
    auto* holder = new TFFTAnalysis(nullptr);
    auto* list = new TFFTList(holder);
    list->Add(holder);
    watcher.Watch(list);
    // holder leaves the list before destroying it, so the list's teardown never reaches the holder
    // being destroyed.
    delete holder;  // leaves the list first, then destroys it as its owner
    EXPECT_EQ(watcher.Destroyed(list), 1);
  }
}

// Points, a host-made analysis and a collection (holding that analysis and
// one of its own) destroyed in every order: links are dropped, runs with a
// missing point do nothing, nothing dangles (run under AddressSanitizer).
TEST(FFTList, DestroyedInEveryOrder) {
  // Starting from the sorted order, next_permutation walks all six orders of destroying point,
  // analysis and collection.
  std::array<int, 3> order{0, 1, 2};  // 0 point, 1 analysis, 2 collection
  do {
    auto point = std::make_unique<TSpectrumPoint>();
    FillSine(*point, 64, 1, 4);
    auto analysis = std::make_unique<TFFTAnalysis>();
    auto list = std::make_unique<TFFTList>();
    analysis->SetMPoint(point.get());
    list->Add(analysis.get());
    TFFTAnalysis* own = list->AddAnalysis(point.get());
    for (int step : order) {
      if (step == 0) {
        // Destroying the point must clear MPoint in every analysis still alive, both the host-made
        // one and the list's own.
        point.reset();
        if (analysis) {
          EXPECT_EQ(analysis->MPoint(), nullptr);
        }
        if (list) {
          EXPECT_EQ(own->MPoint(), nullptr);
        }
      } else if (step == 1) {
        if (analysis) {
          // release before delete, so the unique_ptr does not delete the analysis a second time;
          // the list must drop that entry and keep own at index 0.
          delete analysis.release();
          if (list) {
            EXPECT_EQ(list->Count(), 1);
            EXPECT_EQ(list->Value(0), own);
          }
        }
      } else {
        list.reset();
        (void)analysis.release();  // the list destroyed what it held
      }
      if (list) {
        // The broadcast and run happen after every step, so each order also drives the survivors
        // after a partner is gone.
        list->SetScaleFactor(2);
        list->AnalyzeData();
        if (!point) {
          EXPECT_TRUE(own->Dirty()) << "a run without a point does nothing";
        }
      }
      if (analysis) analysis->AnalyzeData();
      if (point) {
        // Resizing and writing the point after the others are gone checks that nothing freed is
        // still linked to it.
        point->SetLength(128);
        point->TimeSignal()->Data()[0] = 1;
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(SignalList, AddSignalMakesAGeneratorOnThePoint) {
  TTimePoint point;
  TSignalList list;
  // AddSignal creates a TSignalGeneration that the list owns and that is bound to the point.
  TSignalGeneration* g = list.AddSignal(&point);
  EXPECT_EQ(g->ClassName(), "TSignalGeneration");
  EXPECT_EQ(g->MPoint(), &point);
  EXPECT_EQ(g->Owner(), &list);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Value(0), g);
}

TEST(SignalList, ProcessDataGeneratesWithEveryMemberInOrder) {
  std::array<TTimePoint, 2> points;
  TSignalList list;
  for (TTimePoint& p : points) {
    p.SetLength(16);
    p.SetSampleTime(1.0f);
  }
  // The SF1 set on the first generator leaves no trace: the third generator on the same point runs
  // later, so the reference for point 0 uses only its SA1 of -1.
  list.AddSignal(&points[0])->SetSF1(2);
  list.AddSignal(&points[1])->SetSA1(4);
  // A third generator on the first point runs last and decides what it holds.
  TSignalGeneration* last = list.AddSignal(&points[0]);
  last->SetSA1(-1);
  list.ProcessData();

  for (size_t p = 0; p < points.size(); ++p) {
    // The same generators on their own give the reference.
    TTimePoint ref;
    ref.SetLength(16);
    ref.SetSampleTime(1.0f);
    TSignalGeneration alone;
    alone.SetMPoint(&ref);
    // Point 0 matches the last generator on it, and point 1 matches the generator with SA1 4.
    alone.SetSA1(p == 0 ? -1.0f : 4.0f);
    alone.ProcessData();
    for (int j = 0; j < 16; ++j)
      EXPECT_EQ(points[p].TimeSignal()->Data()[j], ref.TimeSignal()->Data()[j]) << p << " " << j;
  }
  EXPECT_FALSE(last->ParameterError());
}

TEST(SignalList, DeleteRemovesWithoutDestroying) {
  TWatcher watcher;
  auto list = std::make_unique<TSignalList>();
  TSignalGeneration* a = list->AddSignal(nullptr);
  TSignalGeneration* b = list->AddSignal(nullptr);
  watcher.Watch(a);
  // Delete(Count()) is past the end and ignored; a negative index throws.
  list->Delete(list->Count());
  EXPECT_EQ(list->Count(), 2);
  EXPECT_THROW(list->Delete(-1), EListError);
  // Removal without destruction: the watcher sees nothing until the list itself goes.
  list->Delete(0);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Value(0), b);
  EXPECT_THROW(list->Value(1), EListError);
  EXPECT_THROW(list->SetValue(1, a), EListError);
  EXPECT_EQ(watcher.DestroyedCount(), 0);
  list.reset();
  EXPECT_EQ(watcher.Destroyed(a), 1);
}

TEST(SignalList, AHostDestroyedMemberLeavesTheList) {
  TSignalList list;
  auto* g = new TSignalGeneration(nullptr);
  TSignalGeneration* own = list.AddSignal(nullptr);
  list.Add(g);
  // g is listed twice; destroying g must remove both entries, which leaves only own.
  list.Add(g);
  delete g;
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Value(0), own);
  // Destroying own removes both its list entry and its ownership, so Count and ComponentCount both
  // drop to 0.
  delete own;  // the list component's own member, destroyed by the host
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ComponentCount(), 0);
  // A run on the now empty list must do nothing.
  list.ProcessData();
}

// A spectrum point of 1024 samples over 1 s holding a fixed pseudo-random
// signal.
void FillNoise(TSpectrumPoint& point, uint32_t seed) {
  point.SetLength(1024);
  point.SetSampleTime(1.0f);
  float* data = point.TimeSignal()->Data();
  for (int j = 0; j < 1024; ++j) {
    // A linear congruential step; the same seed always gives the same signal, so a point and its
    // reference start out equal.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits of the state, divided by 2^24, give a value in [0, 1), which is shifted to
    // [-0.5, 0.5).
    data[j] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  }
}

// A low-pass (pass band up to Center + 25 Hz) on the filter's point.
void DesignLowPass(TFIRAnalysis& filter, float Center) {
  // With Bandwidth 50 the pass band reaches Center + 25 Hz: Center 100 gives 125 Hz.
  filter.SetCenterFrequency(Center);
  filter.SetBandwidth(50);
  filter.SetTransitionBW1(10);
}

TEST(FIRList, AddFIRDeleteAndDestroy) {
  TWatcher watcher;
  TTimePoint point;
  auto list = std::make_unique<TFIRList>();
  TFIRAnalysis* first = list->AddFIR(&point);
  TFIRAnalysis* second = list->AddFIR(&point);
  EXPECT_EQ(first->ClassName(), "TFIRAnalysis");
  EXPECT_EQ(first->MPoint(), &point);
  EXPECT_EQ(first->Owner(), list.get());
  watcher.Watch(first);
  watcher.Watch(second);

  // Same index rules as the other lists: past the end is ignored, negative throws.
  list->Delete(list->Count());
  EXPECT_EQ(list->Count(), 2);
  EXPECT_THROW(list->Delete(-1), EListError);
  list->Delete(0);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetValue(0), second);
  EXPECT_THROW(list->Value(1), EListError);
  EXPECT_THROW(list->SetValue(-1, first), EListError);

  auto* hosted = new TFIRAnalysis(nullptr);
  list->Add(hosted);
  // A filter made outside the list leaves it when destroyed; the watcher does not watch it, so its
  // count stays 0.
  delete hosted;  // leaves the list
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(watcher.DestroyedCount(), 0);
  list.reset();
  EXPECT_EQ(watcher.Destroyed(first), 1);
  EXPECT_EQ(watcher.Destroyed(second), 1);
}

// ProcessData runs every filter in list order: two filters on one point run
// as a chain, exactly as the same filters called one after the other.
TEST(FIRList, ProcessDataFiltersWithEveryMemberInOrder) {
  std::array<TSpectrumPoint, 2> points;
  std::array<TSpectrumPoint, 2> refs;
  for (size_t p = 0; p < 2; ++p) {
    FillNoise(points[p], 7 + static_cast<uint32_t>(p));
    FillNoise(refs[p], 7 + static_cast<uint32_t>(p));
  }
  TFIRList list;
  // Filter i runs on point on[i], so filters 0 and 2 form a chain on point 0, with filter 1 alone
  // on point 1.
  const std::array<size_t, 3> on{0, 1, 0};
  const std::array<float, 3> center{100, 200, 50};
  std::array<std::unique_ptr<TFIRAnalysis>, 3> alone;
  for (size_t i = 0; i < 3; ++i) {
    DesignLowPass(*list.AddFIR(&points[on[i]]), center[i]);
    alone[i] = std::make_unique<TFIRAnalysis>();
    alone[i]->SetMPoint(&refs[on[i]]);
    DesignLowPass(*alone[i], center[i]);
    // A filter that failed to initialize could leave both sides unchanged and equal; the final
    // EXPECT_NE also guards against that.
    ASSERT_TRUE(list.Value(static_cast<int>(i))->Initialized());
  }
  list.ProcessData();
  // The reference filters run in the same order as the list, so point 0 sees filter 0 and then
  // filter 2.
  for (auto& f : alone) f->ProcessData();
  for (size_t p = 0; p < 2; ++p) {
    // Lengths are compared first, so the sample loop stays inside both buffers.
    ASSERT_EQ(points[p].Length(), refs[p].Length());
    for (int j = 0; j < refs[p].Length(); ++j)
      ASSERT_EQ(points[p].TimeSignal()->Data()[j], refs[p].TimeSignal()->Data()[j])
          << p << " " << j;
  }
  TSpectrumPoint raw;
  FillNoise(raw, 7);
  // The filtered point must differ from the unfiltered noise; otherwise the equality above would
  // prove nothing.
  EXPECT_NE(
      std::vector<float>(raw.TimeSignal()->Data(), raw.TimeSignal()->Data() + 1024),
      std::vector<float>(points[0].TimeSignal()->Data(), points[0].TimeSignal()->Data() + 1024));
}

// ---------------------------------------------------------------------------
// Forms holding collections.

class CollectionFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every class named in the streamed text must be registered, or StringToComponent cannot
    // create it by class name.
    for (const TClassInfo* c : {&TComponent::StaticClassInfo(), &TSpectrumPoint::StaticClassInfo(),
                                &TTimePoint::StaticClassInfo(), &TFFTAnalysis::StaticClassInfo(),
                                &TFFTList::StaticClassInfo(), &TTimeList::StaticClassInfo(),
                                &TTimeAnalysis::StaticClassInfo(), &TSignalList::StaticClassInfo(),
                                &TSignalGeneration::StaticClassInfo(), &TSignal::StaticClassInfo(),
                                &TFIRList::StaticClassInfo(), &TFIRAnalysis::StaticClassInfo()})
      RegisterClass(*c);
  }
  void TearDown() override { UnRegisterModuleClasses(nullptr); }

  template <class T>
  static T* Find(TComponent& Form, const char* Name) {
    // The cast gives null for a missing name or a wrong class; EXPECT_NE records the failure but
    // still returns null, so callers ASSERT before using the result.
    auto* c = dynamic_cast<T*>(Form.FindComponent(Name));
    EXPECT_NE(c, nullptr) << Name;
    return c;
  }
};

TEST_F(CollectionFormTest, MembersReadBackInListOrderWithSettingsAndPoints) {
  std::string text;
  {
    // The form is built and written inside a scope, so it is destroyed before the text is read
    // back and the loaded objects cannot be confused with the originals.
    TComponent form(nullptr);
    form.SetName("Form1");
    auto* p1 = new TSpectrumPoint(&form);
    p1->SetName("Point1");
    auto* p2 = new TSpectrumPoint(&form);
    p2->SetName("Point2");
    p2->SetLength(256);
    auto* ffts = new TFFTList(&form);
    ffts->SetName("Spectra");
    TFFTAnalysis* a = ffts->AddAnalysis(p1);
    TFFTAnalysis* b = ffts->AddAnalysis(p2);
    TFFTAnalysis* gone = ffts->AddAnalysis(p2);
    a->SetTimeWindow(wtHanning);
    b->SetName("Second");
    b->SetScaleFactor(4);
    b->SetActive(false);
    // Ownership order is a, b, gone, but list order becomes b, a, gone; the reload must keep b at
    // index 0.
    ffts->SetValue(0, b);  // list order differs from ownership order
    ffts->SetValue(1, a);
    ffts->DeleteAnalysis(2);  // left the collection: not stored with it
    // gone is still owned by the list but no longer listed; no wtFlatTop in the text shows that
    // unlisted members are not written.
    gone->SetTimeWindow(wtFlatTop);

    auto* times = new TTimeList(&form);
    times->SetName("Times");
    times->AddAnalysis(p1);
    times->AddAnalysis(p2)->SetActive(false);
    auto* signals = new TSignalList(&form);
    signals->SetName("Signals");
    signals->AddSignal(p1);
    auto* published = new TSignal(signals);  // one the host made, owned by the list
    published->SetMPoint(p2);
    published->SetSF1(5);
    signals->Add(published);
    // Owned by the list but never added, so after the reload it is only a plain child, found by
    // name and not counted as a member.
    auto* extra = new TSpectrumPoint(signals);  // owned, not a member: stays a plain child
    extra->SetName("Spare");
    auto* filters = new TFIRList(&form);
    filters->SetName("Filters");
    filters->AddFIR(p2)->SetFilterType(ftHighPass);
    filters->AddFIR(p1)->SetUpSample(2);
    text = ComponentToString(form);
  }
  EXPECT_EQ(text.find("wtFlatTop"), std::string::npos) << text;

  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* p1 = Find<TSpectrumPoint>(*form, "Point1");
  auto* p2 = Find<TSpectrumPoint>(*form, "Point2");
  auto* ffts = Find<TFFTList>(*form, "Spectra");
  auto* times = Find<TTimeList>(*form, "Times");
  auto* signals = Find<TSignalList>(*form, "Signals");
  ASSERT_TRUE(p1 && p2 && ffts && times && signals);

  ASSERT_EQ(ffts->Count(), 2);
  TAmpltAnalysis* b = ffts->Value(0);
  TAmpltAnalysis* a = ffts->Value(1);
  EXPECT_EQ(b->Name(), "Second");
  EXPECT_EQ(b->MPoint(), p2);
  EXPECT_EQ(b->ScaleFactor(), 4.0f);
  EXPECT_FALSE(b->Active());
  EXPECT_EQ(a->MPoint(), p1);
  EXPECT_EQ(a->Window(), wtHanning);
  EXPECT_EQ(a->Owner(), ffts);
  // Only the two listed analyses are reloaded as owned children; gone was not written.
  EXPECT_EQ(ffts->ComponentCount(), 2);

  ASSERT_EQ(times->Count(), 2);
  EXPECT_TRUE(times->Value(0)->Active());
  EXPECT_FALSE(times->Value(1)->Active());

  ASSERT_EQ(signals->Count(), 2);
  EXPECT_EQ(signals->Value(0)->ClassName(), "TSignalGeneration");
  auto* published = dynamic_cast<TSignal*>(signals->Value(1));
  ASSERT_NE(published, nullptr);
  EXPECT_EQ(published->MPoint(), p2);
  EXPECT_EQ(published->SF1(), 5.0f);
  EXPECT_NE(signals->FindComponent("Spare"), nullptr);

  auto* filters = Find<TFIRList>(*form, "Filters");
  ASSERT_NE(filters, nullptr);
  ASSERT_EQ(filters->Count(), 2);
  EXPECT_EQ(filters->Value(0)->MPoint(), p2);
  EXPECT_EQ(filters->Value(0)->FilterType(), ftHighPass);
  EXPECT_EQ(filters->Value(1)->MPoint(), p1);
  EXPECT_EQ(filters->Value(1)->UpSample(), 2);

  // Writing the loaded form again must give identical text, so reading and writing round-trip
  // exactly.
  EXPECT_EQ(ComponentToString(*form), text);

  // The loaded collection works: one call fills the points of its members.
  for (TSpectrumPoint* p : {p1, p2}) FillSine(*p, 64, 1, 4);
  // b was stored inactive; it is activated so that the run below must compute both members.
  b->SetActive(true);
  ffts->AnalyzeData();
  EXPECT_FALSE(a->Dirty());
  EXPECT_FALSE(b->Dirty());
}

// A member the form owns elsewhere cannot be stored as part of the
// collection: the write is refused rather than losing the membership.
TEST_F(CollectionFormTest, AMemberOwnedElsewhereIsRefused) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* list = new TFFTList(&form);
  list->SetName("Spectra");
  // foreign belongs to the form rather than the list, so the list cannot write it as its own
  // child.
  auto* foreign = new TFFTAnalysis(&form);
  foreign->SetName("Foreign");
  list->AddAnalysis(nullptr);
  list->Add(foreign);
  try {
    ComponentToString(form);
    ADD_FAILURE() << "written";
  } catch (const EWriteError& e) {
    // The error message must name the refused component.
    EXPECT_NE(std::string(e.what()).find("Foreign"), std::string::npos) << e.what();
  }
  // With foreign unlisted, the form writes; foreign is stored as a child of the form, and the list
  // keeps its one member.
  list->DeleteAnalysis(1);
  const std::string text = ComponentToString(form);
  std::unique_ptr<TComponent> copy(StringToComponent(text, nullptr));
  EXPECT_EQ(Find<TFFTList>(*copy, "Spectra")->Count(), 1);
  EXPECT_NE(copy->FindComponent("Foreign"), nullptr);
}

// Only children of the member class join the list; others stay plain owned
// components, and the text reads back to itself.
TEST_F(CollectionFormTest, ChildrenOfOtherClassesAreNotTakenBack) {
  // The unnamed TFFTAnalysis child has the member class and joins the list; Other is a
  // TTimeAnalysis, so it stays a plain owned child.
  const char* const text =
      "object Form1: TComponent\n"
      "  object P: TSpectrumPoint\n"
      "    SensorUnits = ''\n"
      "    SampleTime = 0\n"
      "    Active = True\n"
      "    Dirty = False\n"
      "  end\n"
      "  object Spectra: TFFTList\n"
      "    object TFFTAnalysis\n"
      "      Active = True\n"
      "      MPoint = P\n"
      "      ScaleFactor = 1\n"
      "    end\n"
      "    object Other: TTimeAnalysis\n"
      "      Active = True\n"
      "      mSecs = True\n"
      "      ScaleFactor = 1\n"
      "      MPoint = nil\n"
      "      Window = wtRectangular\n"
      "    end\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* list = Find<TFFTList>(*form, "Spectra");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Value(0)->MPoint(), form->FindComponent("P"));
  EXPECT_NE(list->FindComponent("Other"), nullptr);
  // Writing back reproduces the text exactly, including the unnamed member and the plain child.
  EXPECT_EQ(ComponentToString(*form), text);
}

}  // namespace
}  // namespace vandrel
