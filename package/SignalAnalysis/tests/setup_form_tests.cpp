// Stored setups: a form holding points, generators, filters, spectrum and
// time analyses, a scalar chain and an alarm comes back as it was saved, and
// runs as the original does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/FormStorage.h"
#include "vandrel/platform/Palette.h"

namespace vandrel {
namespace {

// Collects the property names of a class in the order Properties yields them, which the test takes
// as the stored order.
std::vector<std::string> PropertyNames(const TClassInfo& Info) {
  std::vector<std::string> names;
  for (const TPropInfo* p : Info.Properties()) names.push_back(p->Name);
  return names;
}

// The stored properties of each class, in the order a form holds them; the
// inherited TAnalysis ones (Dirty, Active) come first.
TEST(SetupClassInfo, StoredPropertiesInDeclarationOrder) {
  const std::vector<std::string> analysis = {"Dirty", "Active"};
  // Builds a list that starts with the TAnalysis properties Dirty and Active, followed by the
  // given ones.
  auto with = [&](std::vector<std::string> own) {
    std::vector<std::string> all = analysis;
    all.insert(all.end(), own.begin(), own.end());
    return all;
  };
  const std::vector<std::string> scalar = {"Minimum", "OutputString", "MPoint", "Precision"};
  // Builds Dirty, Active, the four scalar properties, then the class's own.
  auto scalarWith = [&](std::vector<std::string> own) {
    std::vector<std::string> all = with(scalar);
    all.insert(all.end(), own.begin(), own.end());
    return all;
  };
  const std::vector<std::string> generator = {"ParameterError",
                                              "RealTime",
                                              "AdjustPhase",
                                              "FDV",
                                              "SF1",
                                              "SP1",
                                              "SA1",
                                              "DC1",
                                              "SF2",
                                              "SP2",
                                              "SA2",
                                              "DC2",
                                              "SF3",
                                              "SP3",
                                              "SA3",
                                              "DC3",
                                              "SignalType",
                                              "MPoint",
                                              "Harmonic"};
  const struct {
    const TClassInfo& Info;
    std::vector<std::string> Names;
  } cases[] = {
      {TTimeAnalysis::StaticClassInfo(), with({"mSecs", "ScaleFactor", "MPoint", "Window"})},
      {TAutoCorrAnalysis::StaticClassInfo(), with({"MPoint"})},
      {TSValueAnalysis::StaticClassInfo(), with(scalar)},
      // The mean analysis's own point takes the place of the inherited one:
      // one MPoint per form entry, the one its computation reads.
      {TMeanAnalysis::StaticClassInfo(), with(scalar)},
      {TStdDevAnalysis::StaticClassInfo(), scalarWith({"MeanAnalysis"})},
      {TRMSAnalysis::StaticClassInfo(), scalarWith({"MeanAnalysis"})},
      {TPEAKAnalysis::StaticClassInfo(), scalarWith({"MeanAnalysis", "PeakAbs"})},
      {TCRESTAnalysis::StaticClassInfo(), scalarWith({"PeakAnalysis", "RMSAnalysis"})},
      {TAlarm::StaticClassInfo(), {"Alarm", "Warning", "AlarmLevel", "MPoint", "Value"}},
      {TSignalGeneration::StaticClassInfo(), with(generator)},
      {TSignal::StaticClassInfo(), with(generator)},
  };
  for (const auto& c : cases) EXPECT_EQ(PropertyNames(c.Info), c.Names) << c.Info.Name;

  TMeanAnalysis mean;
  TSpectrumPoint own, inherited;
  mean.SetMPoint(&own);
  static_cast<TSValueAnalysis&>(mean).SetMPoint(&inherited);
  // The lookup with a lowercase name still finds MPoint, and reading it gives the own field's
  // point, not the inherited one's.
  const TPropInfo* p = mean.ClassInfo().FindProperty("mpoint");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::get<TComponent*>(p->Get(mean)), &own);
  // ParameterError is among the properties, but a fresh TSignal does not store it, which is why
  // the signal text below has no such line.
  EXPECT_FALSE(TSignal::StaticClassInfo().FindProperty("ParameterError")->IsStored(TSignal()));
}

class SetupFormTest : public ::testing::Test {
 protected:
  // Registers the two point classes and the module's classes before each test; TearDown
  // unregisters module classes so that no test depends on another's registrations.
  void SetUp() override {
    RegisterClass(TComponent::StaticClassInfo());
    RegisterClass(TSpectrumPoint::StaticClassInfo());
    RegisterClass(TTimePoint::StaticClassInfo());
    SignalAnalysis::RegisterClasses();
  }
  void TearDown() override { UnRegisterModuleClasses(nullptr); }

  template <class T>
  static T* Find(const TComponent& Form, const char* Name) {
    // A missing or wrongly typed component is reported as a failure, and nullptr is still returned
    // so that callers can ASSERT on it.
    auto* c = dynamic_cast<T*>(Form.FindComponent(Name));
    EXPECT_NE(c, nullptr) << Name;
    return c;
  }
};

// The text of a TSignal form as the generator's settings were stored before
// they moved to TSignalGeneration: saved setups must keep reading and
// writing the same.
TEST_F(SetupFormTest, SignalFormTextIsUnchanged) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* p = new TSpectrumPoint(&form);
  p->SetName("Point1");
  auto* s = new TSignal(&form);
  s->SetName("Gen");
  s->SetMPoint(p);
  s->SetSF2(3.5f);
  s->SetSignalType(stChirp);
  s->SetHarmonic(true);
  // The expected text shows FDV = 1, so setting 0 leaves the stored value at 1.
  s->SetFDV(0);
  s->SetDC3(-0.25f);
  s->SetRealTime(true);
  s->SetAdjustPhase(true);
  s->SetActive(false);
  // Every amplitude, frequency, phase and offset of the generator is written, zeros included, in
  // declaration order. Gen shows Active but no Dirty line.
  const std::string expected =
      "object Form1: TComponent\n"
      "  object Point1: TSpectrumPoint\n"
      "    SensorUnits = ''\n"
      "    SampleTime = 0\n"
      "    Active = True\n"
      "    Dirty = False\n"
      "  end\n"
      "  object Gen: TSignal\n"
      "    Active = False\n"
      "    RealTime = True\n"
      "    AdjustPhase = True\n"
      "    FDV = 1\n"
      "    SF1 = 1\n"
      "    SP1 = 0\n"
      "    SA1 = 1\n"
      "    DC1 = 0\n"
      "    SF2 = 3.5\n"
      "    SP2 = 0\n"
      "    SA2 = 0\n"
      "    DC2 = 0\n"
      "    SF3 = 0\n"
      "    SP3 = 0\n"
      "    SA3 = 0\n"
      "    DC3 = -0.25\n"
      "    SignalType = stChirp\n"
      "    MPoint = Point1\n"
      "    Harmonic = True\n"
      "  end\n"
      "end\n";
  EXPECT_EQ(ComponentToString(form), expected);
}

// ---------------------------------------------------------------------------
// A whole monitoring setup.

void FilterBand(TFIRAnalysis& F, float Center, float Width) {
  // Kept in one helper because the band has to be set again on the copy after reading.
  F.SetCenterFrequency(Center);
  F.SetBandwidth(Width);
}

// Builds the setup inside Form; every setting differs from its class's
// default, and list orders differ from ownership orders.
void BuildSetup(TComponent& Form) {
  Form.SetName("Form1");
  auto* a = new TSpectrumPoint(&Form);
  a->SetName("PointA");
  a->SetSensorUnits("mm/s");
  a->SetLength(1024);
  a->SetSampleTime(1);
  auto* b = new TSpectrumPoint(&Form);
  b->SetName("PointB");
  b->SetLength(512);
  b->SetSampleTime(0.5f);
  auto* c = new TTimePoint(&Form);
  c->SetName("PointC");
  c->SetSampleTime(0.25f);
  c->SetLength(200);

  // The chain is stored before the components it refers to.
  auto* crest = new TCRESTAnalysis(&Form);
  crest->SetName("Crest");
  auto* peak = new TPEAKAnalysis(&Form);
  peak->SetName("Peak");
  auto* dev = new TStdDevAnalysis(&Form);
  dev->SetName("Std");
  auto* rms = new TRMSAnalysis(&Form);
  rms->SetName("Rms");
  auto* mean = new TMeanAnalysis(&Form);
  mean->SetName("Mean");
  mean->SetMPoint(a);
  // The inherited point is not stored, so after reading it is null while the own MPoint is PointA.
  static_cast<TSValueAnalysis*>(mean)->SetMPoint(b);  // hidden: not stored
  mean->SetMinimum(-1.5f);
  // The quote and the tab must survive the string quoting of the form text.
  mean->SetOutputString("mean of 'A'\t[mm/s]");
  // 65535 is the top of the 16-bit range, which a later test shows is enforced on reading.
  mean->SetPrecision(65535);
  dev->SetMeanAnalysis(mean);
  dev->SetPrecision(4);
  rms->SetMeanAnalysis(mean);
  // The RMS analysis takes its data through the mean analysis; this point is only stored and read
  // back.
  rms->SetMPoint(c);  // held for the host
  rms->SetOutputString("rms");
  peak->SetMeanAnalysis(mean);
  peak->SetPeakAbs(true);
  peak->SetMinimum(0.125f);
  crest->SetPeakAnalysis(peak);
  // As in the scalar tests, the crest's RMSAnalysis link is given the standard deviation analysis.
  crest->SetRMSAnalysis(dev);
  crest->SetMPoint(a);

  auto* alarm = new TAlarm(&Form);
  alarm->SetName("CrestAlarm");
  alarm->SetWarning(1.25f);
  alarm->SetAlarm(2.75f);
  alarm->SetMPoint(a);
  alarm->SetValue(1.5f);
  alarm->SetAlarmLevel(alYellow);

  auto* gen = new TSignal(&Form);
  gen->SetName("Gen");
  gen->SetMPoint(a);
  gen->SetSA1(2);
  gen->SetSF1(50);
  gen->SetSA2(0.5f);
  gen->SetSF2(180);
  gen->SetSP2(30);
  gen->SetDC1(0.25f);
  gen->SetRealTime(true);
  gen->SetAdjustPhase(true);

  auto* signals = new TSignalList(&Form);
  signals->SetName("Signals");
  // AddSignal creates a generation linked to PointB inside the list; only this one gets a name, so
  // the unnamed one must also survive reading.
  TSignalGeneration* onB = signals->AddSignal(b);
  onB->SetName("Carrier");
  onB->SetSignalType(stMultiply);
  onB->SetSA1(1.5f);
  onB->SetSF1(20);
  onB->SetSA2(0.5f);
  onB->SetSF2(3);
  onB->SetSP1(-45);
  onB->SetFDV(2);
  TSignalGeneration* onC = signals->AddSignal(c);
  onC->SetSignalType(stSquare);
  onC->SetSA1(3);
  onC->SetSF1(16);
  onC->SetDC1(-0.5f);
  onC->SetSP1(90);
  // Swapping the two entries makes the list order differ from the creation order, and reading must
  // restore the list order.
  signals->SetValue(0, onC);
  signals->SetValue(1, onB);

  auto* filters = new TFIRList(&Form);
  filters->SetName("Filters");
  TFIRAnalysis* low = filters->AddFIR(a);
  low->SetName("LowPass");
  low->SetTransitionBW1(10);
  low->SetStopBandAtt(70);
  FilterBand(*low, 100, 50);
  TFIRAnalysis* high = filters->AddFIR(b);
  high->SetFilterType(ftHighPass);
  high->SetTransitionBW1(20);
  // An inactive filter must read back as inactive.
  high->SetActive(false);
  FilterBand(*high, 200, 40);

  auto* spectra = new TFFTList(&Form);
  spectra->SetName("Spectra");
  TFFTAnalysis* sa = spectra->AddAnalysis(a);
  sa->SetTimeWindow(wtHanning);
  sa->SetSpectrumType(atRMS);
  TFFTAnalysis* sb = spectra->AddAnalysis(b);
  sb->SetName("SpectrumB");
  sb->SetLogarithmic(true);
  sb->SetScaleFactor(2);
  spectra->SetValue(0, sb);
  spectra->SetValue(1, sa);

  auto* times = new TTimeList(&Form);
  times->SetName("Times");
  TTimeAnalysis* ta = times->AddAnalysis(a);
  ta->SetmSecs(false);
  ta->SetScaleFactor(0.5f);
  ta->SetWindow(wtHamming);
  TTimeAnalysis* tc = times->AddAnalysis(c);
  tc->SetName("TimeC");
  tc->SetWindow(wtBlackman);
  times->SetValue(0, tc);
  times->SetValue(1, ta);

  auto* corr = new TAutoCorrAnalysis(&Form);
  corr->SetName("Corr");
  corr->SetMPoint(c);
}

// One cycle as a host drives it: generate, filter, analyse, grade.
void RunSetup(const TComponent& Form) {
  // One cycle in host order: generators fill the points, filters process them, the spectrum, time
  // and correlation analyses run, the scalar chain runs with the mean first and the crest last,
  // and the alarm grades the crest.
  auto find = [&](const char* Name) { return Form.FindComponent(Name); };
  dynamic_cast<TSignal&>(*find("Gen")).ProcessData();
  dynamic_cast<TSignalList&>(*find("Signals")).ProcessData();
  dynamic_cast<TFIRList&>(*find("Filters")).ProcessData();
  dynamic_cast<TFFTList&>(*find("Spectra")).AnalyzeData();
  dynamic_cast<TTimeList&>(*find("Times")).AnalyzeData();
  dynamic_cast<TAutoCorrAnalysis&>(*find("Corr")).AnalyzeData();
  for (const char* name : {"Mean", "Std", "Rms", "Peak", "Crest"})
    dynamic_cast<TSValueAnalysis&>(*find(name)).AnalyzeData();
  auto& alarm = dynamic_cast<TAlarm&>(*find("CrestAlarm"));
  alarm.SetValue(dynamic_cast<TSValueAnalysis&>(*find("Crest")).Value());
  alarm.CalcAlarms();
}

// A signal without data gives an empty vector, so unrun signals compare as equal.
std::vector<float> Samples(const TTImeSignal& S) {
  if (S.Data() == nullptr) return {};
  return std::vector<float>(S.Data(), S.Data() + S.Length());
}

std::vector<float> Amplitudes(const TSpectrumPoint& P) {
  const TSpectrum& s = *P.Spectrum();
  if (s.Amplt() == nullptr) return {};
  return std::vector<float>(s.Amplt(), s.Amplt() + s.Length());
}

TEST_F(SetupFormTest, SetupReadsBackAsSavedAndRunsAsTheOriginal) {
  TComponent original(nullptr);
  BuildSetup(original);
  const std::string text = ComponentToString(original);

  std::unique_ptr<TComponent> copy(StringToComponent(text, nullptr));
  ASSERT_NE(copy, nullptr);
  const TComponent& f = *copy;
  auto* a = Find<TSpectrumPoint>(f, "PointA");
  auto* b = Find<TSpectrumPoint>(f, "PointB");
  auto* c = Find<TTimePoint>(f, "PointC");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->SensorUnits(), "mm/s");
  EXPECT_EQ(a->Length(), 1024);
  EXPECT_EQ(c->Length(), 200);

  // The scalar chain: settings and links, resolved to the new objects.
  auto* mean = Find<TMeanAnalysis>(f, "Mean");
  auto* dev = Find<TStdDevAnalysis>(f, "Std");
  auto* rms = Find<TRMSAnalysis>(f, "Rms");
  auto* peak = Find<TPEAKAnalysis>(f, "Peak");
  auto* crest = Find<TCRESTAnalysis>(f, "Crest");
  ASSERT_TRUE(mean && dev && rms && peak && crest);
  EXPECT_EQ(mean->MPoint(), a);
  // The hidden inherited point was not stored, so it is null in the copy.
  EXPECT_EQ(static_cast<TSValueAnalysis*>(mean)->MPoint(), nullptr);
  EXPECT_EQ(mean->Minimum(), -1.5f);
  EXPECT_EQ(mean->OutputString(), "mean of 'A'\t[mm/s]");
  EXPECT_EQ(mean->Precision(), 65535);
  EXPECT_EQ(dev->MeanAnalysis(), mean);
  EXPECT_EQ(dev->Precision(), 4);
  EXPECT_EQ(rms->MeanAnalysis(), mean);
  EXPECT_EQ(rms->MPoint(), c);
  EXPECT_EQ(rms->OutputString(), "rms");
  EXPECT_EQ(peak->MeanAnalysis(), mean);
  EXPECT_TRUE(peak->PeakAbs());
  EXPECT_EQ(peak->Minimum(), 0.125f);
  EXPECT_EQ(crest->PeakAnalysis(), peak);
  EXPECT_EQ(crest->RMSAnalysis(), dev);
  EXPECT_EQ(crest->MPoint(), a);
  // Values are results, not settings, so the copy starts at 0.
  EXPECT_EQ(crest->Value(), 0.0f) << "results are not stored";

  auto* alarm = Find<TAlarm>(f, "CrestAlarm");
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->Warning(), 1.25f);
  EXPECT_EQ(alarm->Alarm(), 2.75f);
  EXPECT_EQ(alarm->MPoint(), a);
  EXPECT_EQ(alarm->Value(), 1.5f);
  // Value and AlarmLevel are stored properties, so the yellow level set by hand comes back without
  // grading.
  EXPECT_EQ(alarm->AlarmLevel(), alYellow);

  auto* gen = Find<TSignal>(f, "Gen");
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->MPoint(), a);
  EXPECT_EQ(gen->SF2(), 180.0f);
  EXPECT_EQ(gen->SP2(), 30.0f);
  EXPECT_TRUE(gen->RealTime());
  EXPECT_TRUE(gen->AdjustPhase());

  // The collections: members in list order, with their settings and points.
  auto* signals = Find<TSignalList>(f, "Signals");
  ASSERT_NE(signals, nullptr);
  ASSERT_EQ(signals->Count(), 2);
  TSignalGeneration* onC = signals->Value(0);
  TSignalGeneration* onB = signals->Value(1);
  // The unnamed list member is still created with the generation class.
  EXPECT_EQ(onC->ClassName(), "TSignalGeneration");
  EXPECT_EQ(onC->MPoint(), c);
  EXPECT_EQ(onC->SignalType(), stSquare);
  EXPECT_EQ(onC->SA1(), 3.0f);
  EXPECT_EQ(onC->SF1(), 16.0f);
  EXPECT_EQ(onC->DC1(), -0.5f);
  EXPECT_EQ(onC->SP1(), 90.0f);
  EXPECT_EQ(onB->Name(), "Carrier");
  EXPECT_EQ(onB->MPoint(), b);
  EXPECT_EQ(onB->SignalType(), stMultiply);
  EXPECT_EQ(onB->SA2(), 0.5f);
  EXPECT_EQ(onB->SF2(), 3.0f);
  EXPECT_EQ(onB->SP1(), -45.0f);
  EXPECT_EQ(onB->FDV(), 2.0f);

  auto* filters = Find<TFIRList>(f, "Filters");
  ASSERT_NE(filters, nullptr);
  ASSERT_EQ(filters->Count(), 2);
  EXPECT_EQ(filters->Value(0)->Name(), "LowPass");
  EXPECT_EQ(filters->Value(0)->MPoint(), a);
  EXPECT_EQ(filters->Value(0)->StopBandAtt(), 70.0f);
  EXPECT_EQ(filters->Value(1)->MPoint(), b);
  EXPECT_EQ(filters->Value(1)->TransitionBW1(), 20.0f);
  EXPECT_FALSE(filters->Value(1)->Active());

  auto* spectra = Find<TFFTList>(f, "Spectra");
  ASSERT_NE(spectra, nullptr);
  ASSERT_EQ(spectra->Count(), 2);
  // The swapped list order is restored: SpectrumB comes first.
  EXPECT_EQ(spectra->Value(0)->Name(), "SpectrumB");
  EXPECT_EQ(spectra->Value(0)->MPoint(), b);
  EXPECT_TRUE(spectra->Value(0)->Logarithmic());
  EXPECT_EQ(spectra->Value(0)->ScaleFactor(), 2.0f);
  EXPECT_EQ(spectra->Value(1)->MPoint(), a);
  EXPECT_EQ(spectra->Value(1)->Window(), wtHanning);
  EXPECT_EQ(spectra->Value(1)->SpectrumType(), atRMS);

  auto* times = Find<TTimeList>(f, "Times");
  ASSERT_NE(times, nullptr);
  ASSERT_EQ(times->Count(), 2);
  TTimeAnalysis* tc = times->Value(0);
  TTimeAnalysis* ta = times->Value(1);
  EXPECT_EQ(tc->Name(), "TimeC");
  EXPECT_EQ(tc->MPoint(), c);
  EXPECT_EQ(tc->Window(), wtBlackman);
  // mSecs was never set on TimeC, so it keeps its default of true.
  EXPECT_TRUE(tc->mSecs());
  EXPECT_EQ(ta->MPoint(), a);
  EXPECT_FALSE(ta->mSecs());
  EXPECT_EQ(ta->ScaleFactor(), 0.5f);
  EXPECT_EQ(ta->Window(), wtHamming);

  auto* corr = Find<TAutoCorrAnalysis>(f, "Corr");
  ASSERT_NE(corr, nullptr);
  EXPECT_EQ(corr->MPoint(), c);

  // The filters' band met no point while the form was read (the point is
  // linked last); once the host sets it again, the copy writes as the
  // original did.
  EXPECT_EQ(filters->Value(0)->CenterFrequency(), 0.0f);
  FilterBand(*filters->Value(0), 100, 50);
  FilterBand(*filters->Value(1), 200, 40);
  EXPECT_EQ(ComponentToString(f), text);

  RunSetup(original);
  // Both forms run the same cycle, so every output below must match between them.
  RunSetup(f);
  for (const char* name : {"PointA", "PointB"}) {
    const auto& po = *Find<TSpectrumPoint>(original, name);
    const auto& pc = *Find<TSpectrumPoint>(f, name);
    EXPECT_EQ(Samples(*pc.TimeSignal()), Samples(*po.TimeSignal())) << name;
    EXPECT_EQ(Amplitudes(pc), Amplitudes(po)) << name;
  }
  EXPECT_EQ(Samples(*c->TimeSignal()),
            Samples(*Find<TTimePoint>(original, "PointC")->TimeSignal()));
  TTimeList& timesBefore = *Find<TTimeList>(original, "Times");
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Samples(*times->Value(i)->ResultSignal()),
              Samples(*timesBefore.Value(i)->ResultSignal()))
        << i;
  EXPECT_EQ(Samples(*corr->ResultSignal()),
            Samples(*Find<TAutoCorrAnalysis>(original, "Corr")->ResultSignal()));
  for (const char* name : {"Mean", "Std", "Rms", "Peak", "Crest"})
    EXPECT_EQ(Find<TSValueAnalysis>(f, name)->Value(),
              Find<TSValueAnalysis>(original, name)->Value())
        << name;
  EXPECT_EQ(alarm->AlarmLevel(), Find<TAlarm>(original, "CrestAlarm")->AlarmLevel());

  // The run did something worth comparing: the chain follows its inputs.
  const float m = mean->Value(), s = dev->Value(), p = peak->Value();
  ASSERT_GT(s, 0.0f);
  ASSERT_GT(p, 0.0f);
  // A nonzero mean, deviation and peak show that the chain ran on generated data.
  EXPECT_NE(m, 0.0f);
  EXPECT_FLOAT_EQ(crest->Value(), p / s);
  const float v = crest->Value();
  // The same thresholds as the setup: 2.75 or more is red, 1.25 or more is yellow.
  EXPECT_EQ(alarm->AlarmLevel(), v >= 2.75f ? alRed : v >= 1.25f ? alYellow : alGreen) << v;
  // The spectrum of PointB must hold some nonzero line, so the comparisons above were not between
  // empty results.
  EXPECT_NE(Amplitudes(*b), std::vector<float>(Amplitudes(*b).size(), 0.0f));
}

// Precision is a 16-bit number: a stored value outside it is refused, not
// wrapped into another precision.
TEST_F(SetupFormTest, PrecisionOutsideSixteenBitsIsRefused) {
  const struct {
    const char* Text;
    bool Accepted;
  } cases[] = {{"0", true}, {"65535", true}, {"65536", false}, {"-1", false}};
  for (const auto& c : cases) {
    const std::string form =
        std::string("object Rms: TRMSAnalysis\n  Precision = ") + c.Text + "\nend\n";
    if (c.Accepted) {
      std::unique_ptr<TComponent> rms(StringToComponent(form, nullptr));
      EXPECT_EQ(dynamic_cast<TRMSAnalysis&>(*rms).Precision(), std::stoi(c.Text));
    } else {
      try {
        // The result is deleted in case the text is accepted, so that the failure does not leak
        // the object.
        delete StringToComponent(form, nullptr);
        ADD_FAILURE() << c.Text << " accepted";
      } catch (const EParserError& e) {
        EXPECT_EQ(e.Line(), 2) << e.what();
        EXPECT_NE(std::string(e.what()).find("Precision"), std::string::npos) << e.what();
      }
    }
  }
}

// A link must name a component of the linked class.
TEST_F(SetupFormTest, LinkToTheWrongClassIsRefused) {
  const std::string form =
      "object Form1: TComponent\n"
      "  object Mean: TMeanAnalysis\n"
      "  end\n"
      "  object Crest: TCRESTAnalysis\n"
      "    RMSAnalysis = Mean\n"
      "  end\n"
      "end\n";
  // RMSAnalysis names Mean, a TMeanAnalysis, which does not match the link's class, so reading
  // throws.
  EXPECT_THROW(delete StringToComponent(form, nullptr), EParserError);
}

// The classes for form reading are registered without reaching the palette,
// and registering them twice changes nothing.
TEST(SetupRegistration, ClassesForFormsStayOffThePalette) {
  const TPalettePage* before = FindPalettePage("DSP");
  // Records the size of the DSP page, if it exists, so that registering can be shown to add no
  // entries.
  const size_t entries = before != nullptr ? before->Entries.size() : 0;
  SignalAnalysis::RegisterClasses();
  const size_t count = RegisteredClasses().size();
  // A second registration must leave the number of registered classes unchanged.
  SignalAnalysis::RegisterClasses();
  EXPECT_EQ(RegisteredClasses().size(), count);
  for (const char* name :
       {"TTimeAnalysis", "TAutoCorrAnalysis", "TMeanAnalysis", "TStdDevAnalysis", "TRMSAnalysis",
        "TPEAKAnalysis", "TCRESTAnalysis", "TAlarm", "TSignalGeneration", "TSignal", "TFFTList",
        "TTimeList", "TFIRList", "TSignalList", "TFFTAnalysis", "TFIRAnalysis"})
    EXPECT_NE(GetClass(name), nullptr) << name;
  // The abstract bases and TEvents are not registered, so forms cannot name them.
  for (const char* name : {"TAnalysis", "TSValueAnalysis", "TEvents"})
    EXPECT_EQ(GetClass(name), nullptr) << name;
  const TPalettePage* after = FindPalettePage("DSP");
  EXPECT_EQ(after != nullptr ? after->Entries.size() : 0, entries);
  // This test has no fixture, so it unregisters the module's classes itself.
  UnRegisterModuleClasses(nullptr);
}

}  // namespace
}  // namespace vandrel
