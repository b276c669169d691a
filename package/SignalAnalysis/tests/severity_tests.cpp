#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/ClassRegistry.h"

namespace vandrel {
namespace {

TEST(IsoSeverity, ZoneTableWithItsBoundaries) {
  struct TCase {
    TMachineGroup Group;
    TFoundation Foundation;
    float AB, BC, CD;
  };
  const TCase table[] = {
      {mgGroup1, fdRigid, 2.3f, 4.5f, 7.1f},
      {mgGroup1, fdFlexible, 3.5f, 7.1f, 11.0f},
      {mgGroup2, fdRigid, 1.4f, 2.8f, 4.5f},
      {mgGroup2, fdFlexible, 2.3f, 4.5f, 7.1f},
  };
  for (const auto& c : table) {
    const std::string name = MachineGroupNames()[c.Group] + "/" + FoundationNames()[c.Foundation];
    const TZoneBoundaries b = IsoZoneBoundaries(c.Group, c.Foundation);
    EXPECT_EQ(b.AB, c.AB) << name;
    EXPECT_EQ(b.BC, c.BC) << name;
    EXPECT_EQ(b.CD, c.CD) << name;
    // Each boundary belongs to the zone below it; the next float above it
    // is in the next zone.
    struct TPoint {
      float V;
      TSeverityZone Zone;
    };
    for (const TPoint p :
         {TPoint{0, szA}, TPoint{c.AB, szA}, TPoint{std::nextafter(c.AB, 99.f), szB},
          TPoint{c.BC, szB}, TPoint{std::nextafter(c.BC, 99.f), szC}, TPoint{c.CD, szC},
          TPoint{std::nextafter(c.CD, 99.f), szD}, TPoint{1e30f, szD}, TPoint{INFINITY, szD},
          TPoint{-0.1f, szUnknown}, TPoint{NAN, szUnknown}})
      EXPECT_EQ(IsoZone(p.V, c.Group, c.Foundation), p.Zone) << name << " at " << p.V;
  }
  EXPECT_EQ(IsoZone(1, static_cast<TMachineGroup>(2), fdRigid), szUnknown);
  EXPECT_EQ(IsoZone(1, mgGroup1, static_cast<TFoundation>(-1)), szUnknown);
}

// A stand-in for the velocity analysis: a scalar analysis whose value the
// test sets.
class TFixedValue : public TSValueAnalysis {
 public:
  void Set(float v) { FValue = v; }
  void AnalyzeData() override {}
};

TEST(IsoSeverity, TheAnalysisGradesItsVelocityAnalysis) {
  auto velocity = std::make_unique<TFixedValue>();
  TSeverityAnalysis s;
  EXPECT_EQ(s.Zone(), szUnknown);
  s.AnalyzeData();  // no link: nothing
  EXPECT_EQ(s.Zone(), szUnknown);
  s.SetVelocityAnalysis(velocity.get());
  s.SetMachineGroup(mgGroup2);
  s.SetFoundation(fdRigid);
  velocity->Set(3.0f);
  s.AnalyzeData();
  EXPECT_EQ(s.Value(), 3.0f);
  EXPECT_EQ(s.Zone(), szC);
  s.SetActive(false);
  velocity->Set(9);
  s.AnalyzeData();
  EXPECT_EQ(s.Zone(), szC);
  velocity.reset();
  EXPECT_EQ(s.VelocityAnalysis(), nullptr);
  s.SetActive(true);
  s.AnalyzeData();
  EXPECT_EQ(s.Zone(), szC);
}

// A host that registers the unit's classes can read forms holding the
// condition-monitoring components too.
TEST(ConditionMonitoringClasses, AreRegisteredForForms) {
  SignalAnalysis::RegisterClasses();
  for (const char* name :
       {"TWelchAnalysis", "TKurtosisAnalysis", "TSkewnessAnalysis", "TBandAnalysis",
        "TEnvelopeAnalysis", "TAlarmMonitor", "TSeverityAnalysis"})
    EXPECT_NE(GetClass(name), nullptr) << name;
  UnRegisterModuleClasses(nullptr);
}

}  // namespace
}  // namespace vandrel
