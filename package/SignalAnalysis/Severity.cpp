#include "vandrel/SignalAnalysis/Severity.h"

namespace vandrel {

const std::vector<std::string>& MachineGroupNames() {
  static const std::vector<std::string> Names = {"mgGroup1", "mgGroup2"};
  return Names;
}

const std::vector<std::string>& FoundationNames() {
  static const std::vector<std::string> Names = {"fdRigid", "fdFlexible"};
  return Names;
}

const std::vector<std::string>& SeverityZoneNames() {
  static const std::vector<std::string> Names = {"szA", "szB", "szC", "szD", "szUnknown"};
  return Names;
}

// Rows are machine groups and columns are foundations, each holding the A/B, B/C and C/D limits in
// ascending order.
TZoneBoundaries IsoZoneBoundaries(TMachineGroup Group, TFoundation Foundation) {
  static constexpr TZoneBoundaries kTable[2][2] = {
      {{2.3f, 4.5f, 7.1f}, {3.5f, 7.1f, 11.0f}},
      {{1.4f, 2.8f, 4.5f}, {2.3f, 4.5f, 7.1f}},
  };
  // An ordinal outside either enumeration gets default boundaries, whose AB of 0 IsoZone reads as
  // unknown.
  if (Group < mgGroup1 || Group > mgGroup2 || Foundation < fdRigid || Foundation > fdFlexible)
    return {};
  return kTable[Group][Foundation];
}

TSeverityZone IsoZone(float VelocityRms, TMachineGroup Group, TFoundation Foundation) {
  const TZoneBoundaries b = IsoZoneBoundaries(Group, Foundation);
  // A negative or NaN velocity also gives szUnknown.
  if (b.AB == 0 || !(VelocityRms >= 0)) return szUnknown;
  // Each limit belongs to the lower zone. For example, group 1 on a rigid foundation with 5.0 is
  // above 4.5 and at most 7.1, so it falls in szC.
  if (VelocityRms <= b.AB) return szA;
  if (VelocityRms <= b.BC) return szB;
  if (VelocityRms <= b.CD) return szC;
  return szD;
}

const TClassInfo& TSeverityAnalysis::StaticClassInfo() {
  using C = TSeverityAnalysis;
  static const TClassInfo Info = MakeClassInfo<C, TSValueAnalysis>(
      "TSeverityAnalysis",
      {
          Property("VelocityAnalysis", &C::VelocityAnalysis, &C::SetVelocityAnalysis),
          EnumProperty("MachineGroup", &C::MachineGroup, &C::SetMachineGroup, MachineGroupNames(),
                       std::optional(mgGroup1)),
          EnumProperty("Foundation", &C::Foundation, &C::SetFoundation, FoundationNames(),
                       std::optional(fdRigid)),
      });
  return Info;
}

void TSeverityAnalysis::SetVelocityAnalysis(TSValueAnalysis* Value) {
  FVelocityAnalysis = Value;
}

void TSeverityAnalysis::AnalyzeData() {
  // Without a velocity analysis, both Value and Zone keep their previous contents.
  if (!FActive || FVelocityAnalysis == nullptr) return;
  // The severity value is the linked analysis's value unchanged; only the zone is added.
  FValue = FVelocityAnalysis->Value();
  FZone = IsoZone(FValue, FMachineGroup, FFoundation);
}

}  // namespace vandrel
