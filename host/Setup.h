// Setups: a form (the package's form storage) holding a measuring point, the
// components that work on it and the recording to play, so that an analysis
// can be kept, shared and run again.
//
//   object Setup: TVandrelSetup
//     Recording = 'vibration.sgl'     relative to the form's folder
//     Point = Point
//     object Point: TSpectrumPoint ... end
//     object Filter: TFIRAnalysis ... end
//     object Spectrum: TFFTAnalysis  MPoint = Point ... end
//   end
#pragma once

#include <string>
#include <vector>

#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/platform/Component.h"

namespace vandrel::host {

// The root of a setup: what to play and how to show the results.
class TVandrelSetup : public TComponent {
  VANDREL_CLASS_INFO()

 public:
  explicit TVandrelSetup(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  // The recording (.sgl, .bin, .dat); a relative path is taken from the
  // form's folder.
  const std::string& Recording() const { return FRecording; }
  void SetRecording(const std::string& Value) { FRecording = Value; }
  // Records FirstRecord to LastRecord are played (LastRecord 0: to the end).
  int32_t FirstRecord() const { return FFirstRecord; }
  void SetFirstRecord(int32_t Value) { FFirstRecord = Value; }
  int32_t LastRecord() const { return FLastRecord; }
  void SetLastRecord(int32_t Value) { FLastRecord = Value; }
  // The point the records are played into; not owned.
  TMeasuringPoint* Point() const { return FPoint; }
  void SetPoint(TMeasuringPoint* Value) { FPoint = Value; }
  // "table", "csv" or "json"; the table's lines per record; an SVG plot.
  const std::string& Output() const { return FOutput; }
  void SetOutput(const std::string& Value) { FOutput = Value; }
  int32_t Lines() const { return FLines; }
  void SetLines(int32_t Value) { FLines = Value; }
  const std::string& Plot() const { return FPlot; }
  void SetPlot(const std::string& Value) { FPlot = Value; }
  // Graded by Alarm after each record, when both are given.
  TSValueAnalysis* Indicator() const { return FIndicator; }
  void SetIndicator(TSValueAnalysis* Value) { FIndicator = Value; }
  TAlarm* Alarm() const { return FAlarm; }
  void SetAlarm(TAlarm* Value) { FAlarm = Value; }

 private:
  std::string FRecording;
  int32_t FFirstRecord = 1;
  int32_t FLastRecord = 0;
  TMeasuringPoint* FPoint = nullptr;
  std::string FOutput = "table";
  int32_t FLines = 8;
  std::string FPlot;
  TSValueAnalysis* FIndicator = nullptr;
  TAlarm* FAlarm = nullptr;
};

// Makes the setup's classes known to the form reader (once).
void RegisterSetupClasses();

// Fills Setup with what the `vandrel spectrum` command line Args describes
// (a recording FILE and its options); FormFile is where the setup will be
// written, from whose folder the recording is named. Raises EUsageError.
void BuildSpectrumSetup(const std::vector<std::string>& Args, TVandrelSetup& Setup,
                        const std::string& FormFile);

// The checks of BuildSpectrumSetup that need Args alone (its usage errors,
// the recording's extension), touching no file.
void CheckSpectrumSetup(const std::vector<std::string>& Args);

}  // namespace vandrel::host
