// Vibration severity after ISO 10816-3: the RMS vibration velocity from 10 to
// 1000 Hz, measured on the bearing housings of industrial machines, graded
// into four zones: A newly commissioned, B acceptable for unrestricted
// long-term operation, C tolerable only for a limited period, D severe enough
// to damage the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vandrel/Export.h"
#include "vandrel/SignalAnalysis/ScalarAnalysis.h"
#include "vandrel/platform/Link.h"

namespace vandrel {

// Group 1: large machines, 300 kW to 50 MW; group 2: medium-sized machines,
// 15 kW to 300 kW.
enum TMachineGroup : int32_t { mgGroup1, mgGroup2 };
// Rigid when the lowest natural frequency of machine and support lies above
// the main excitation frequency, flexible otherwise.
enum TFoundation : int32_t { fdRigid, fdFlexible };
// szUnknown grades what is no velocity (NaN, negative) or a machine outside
// the enumerations.
enum TSeverityZone : int32_t { szA, szB, szC, szD, szUnknown };

VANDREL_API const std::vector<std::string>& MachineGroupNames();
VANDREL_API const std::vector<std::string>& FoundationNames();
VANDREL_API const std::vector<std::string>& SeverityZoneNames();

// Zone boundaries in mm/s RMS: A/B, B/C and C/D.
struct TZoneBoundaries {
  float AB = 0, BC = 0, CD = 0;
};

// The boundaries of the standard's table (all zero for codes outside the
// enumerations):
//   group 1 rigid 2.3 / 4.5 / 7.1, flexible 3.5 / 7.1 / 11.0;
//   group 2 rigid 1.4 / 2.8 / 4.5, flexible 2.3 / 4.5 / 7.1.
VANDREL_API TZoneBoundaries IsoZoneBoundaries(TMachineGroup Group, TFoundation Foundation);
// The zone of VelocityRms (mm/s). A value on a boundary belongs to the lower
// zone: the boundary is the largest value that zone allows.
VANDREL_API TSeverityZone IsoZone(float VelocityRms, TMachineGroup Group, TFoundation Foundation);

// The severity of a machine as a scalar analysis: Value is the velocity RMS
// in mm/s that its linked analysis holds (typically a TBandAnalysis over 10
// to 1000 Hz, integrated and scaled to mm/s), Zone its grade. Nothing is
// recomputed upstream; run the velocity analysis first.
class VANDREL_API TSeverityAnalysis : public TSValueAnalysis {
  VANDREL_CLASS_INFO()

 public:
  // mgGroup1, fdRigid, no velocity analysis, szUnknown.
  explicit TSeverityAnalysis(TComponent* AOwner = nullptr) : TSValueAnalysis(AOwner) {}

  // Not owned; dropped when destroyed.
  TSValueAnalysis* VelocityAnalysis() const { return FVelocityAnalysis; }
  TMachineGroup MachineGroup() const { return FMachineGroup; }
  TFoundation Foundation() const { return FFoundation; }
  TSeverityZone Zone() const { return FZone; }

  void SetVelocityAnalysis(TSValueAnalysis* Value);
  // Codes outside the enumerations are stored; they grade szUnknown.
  void SetMachineGroup(TMachineGroup Value) { FMachineGroup = Value; }
  void SetFoundation(TFoundation Value) { FFoundation = Value; }

  // Runs while active with a velocity analysis; otherwise Value and Zone
  // keep their content.
  void AnalyzeData() override;

 private:
  TLink<TSValueAnalysis> FVelocityAnalysis{this};
  TMachineGroup FMachineGroup = mgGroup1;
  TFoundation FFoundation = fdRigid;
  TSeverityZone FZone = szUnknown;
};

}  // namespace vandrel
