/*
 * Checks that a spectrum analysis and the spectrum point it links to survive a trip through form
 * text. The form is written with ComponentToString, and the text is scanned for stored and omitted
 * properties. It is then read back with StringToComponent, the link and each setting are compared,
 * and the copy is run once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/FormStorage.h"

namespace vandrel {
namespace {

TEST(SpectrumAnalysisForm, SettingsAndPointReferenceRoundTrip) {
  // StringToComponent creates objects by the class names in the text, so every class that appears
  // there must be registered first.
  RegisterClass(TComponent::StaticClassInfo());
  RegisterClass(TSpectrumPoint::StaticClassInfo());
  RegisterClass(TFFTAnalysis::StaticClassInfo());
  std::string text;
  {
    TComponent form(nullptr);
    form.SetName("Form1");
    // Point1 is written after Spectrum1, so on reading, MPoint names a component that is created
    // later in the text and must still resolve.
    auto* analysis = new TFFTAnalysis(&form);  // stored before the point it refers to
    analysis->SetName("Spectrum1");
    auto* point = new TSpectrumPoint(&form);
    point->SetName("Point1");
    point->SetLength(1024);
    point->SetSampleTime(0.5f);
    analysis->SetMPoint(point);
    analysis->SetTimeWindow(wtHanning);
    analysis->SetDCDump(true);
    analysis->SetLogarithmic(true);
    analysis->SetLogDBSpan(ls60);
    analysis->SetScaleFactor(2.5f);
    analysis->SetAveraging(avInfiniteExponential);
    analysis->SetExpDecay(8);
    // The form and the children it owns are destroyed at the closing brace, so only the text
    // carries the setup into the second half.
    text = ComponentToString(form);
  }
  EXPECT_NE(text.find("Window = wtHanning"), std::string::npos) << text;
  EXPECT_NE(text.find("DCDump = True"), std::string::npos) << text;
  // SpectrumType is never set, so its absence shows that default values are left out of the text.
  EXPECT_EQ(text.find("SpectrumType"), std::string::npos) << "defaults are not stored\n" << text;
  // Both searches give the same position only if the first Dirty entry in the text reads False, or
  // if there is none.
  EXPECT_EQ(text.find("Dirty = "), text.find("Dirty = False"))
      << "only the point's Dirty is stored";

  std::unique_ptr<TComponent> form(StringToComponent(text, nullptr));
  auto* analysis = dynamic_cast<TFFTAnalysis*>(form->FindComponent("Spectrum1"));
  auto* point = dynamic_cast<TSpectrumPoint*>(form->FindComponent("Point1"));
  ASSERT_NE(analysis, nullptr);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(analysis->MPoint(), point);
  EXPECT_EQ(analysis->Window(), wtHanning);
  EXPECT_TRUE(analysis->DCDump());
  EXPECT_TRUE(analysis->Logarithmic());
  EXPECT_EQ(analysis->DBSpan(), 60);
  EXPECT_EQ(analysis->ScaleFactor(), 2.5f);
  EXPECT_EQ(analysis->Averaging(), avInfiniteExponential);
  EXPECT_EQ(analysis->ExponentialDecay(), 8);
  // The test expects a point length of 1024 to give a 512-line spectrum after reading.
  EXPECT_EQ(point->Spectrum()->Length(), 512);
  // Writing the copy again must give identical text, so reading neither lost nor added a setting.
  EXPECT_EQ(ComponentToString(*form), text);

  // The loaded pair analyses: a run fills the point's spectrum.
  point->TimeSignal()->Data()[0] = 1;
  analysis->SetLogarithmic(false);
  analysis->SetAveraging(avNone);
  analysis->AnalyzeData();
  // After the run, Dirty is expected to be false, through the restored link.
  EXPECT_FALSE(analysis->Dirty());
}

}  // namespace
}  // namespace vandrel
