// What `vandrel spectrum` writes: a table of the strongest lines, or the
// whole spectrum as CSV or JSON, each with the facts a reader needs to use
// the numbers (samples, padding, sample rate, line spacing, window,
// quantity, dB reference, unit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vandrel/SignalAnalysis/AmpltAnalysis.h"

namespace vandrel::host {

// The analysis settings, the same for every record.
struct TSpectrumSettings {
  std::string Source;    // the recording's path, or the demo's description
  bool Numbered = true;  // records are named by number (false for the demo)
  std::string Window;    // option spelling ("hanning")
  int WindowCode = 0;    // its TTimeWindow ordinal, for the window's gains
  std::string Quantity;  // "peak", "rms" or "power"
  double Scale = 1;
  std::string Unit;         // the sensor's unit
  std::string LevelUnit;    // the unit of the levels ("mm/s peak", "dB re 1 mm/s")
  std::string DbReference;  // empty for a linear spectrum
  int DbSpan = 0;
  std::string Averaging;
  bool PhaseFirst = false;  // the table shows the phase of each line first
};

// One analysed record.
struct TSpectrumRecord {
  int Record = 0;
  int32_t Samples = 0;  // the signal's own samples
  int32_t Padded = 0;   // the transform's length, a power of two
  double Span = 0;      // seconds covered by the samples
  double SampleRate = 0;
  double LineSpacing = 0;
  std::vector<float> Level, Phase;  // one per line, line k at k * LineSpacing
};

// The settings of Analysis, whose point's sensor unit is Unit.
TSpectrumSettings SettingsOf(const TAmpltAnalysis& Analysis, const std::string& Unit,
                             const std::string& Source);

enum TOutputFormat { ofTable, ofCsv, ofJson };

// Indices of the Count strongest local maxima of Level, strongest first.
std::vector<int> StrongestLines(const std::vector<float>& Level, int Count);

// Writes records to standard output as they come; Finish() closes the
// output (the JSON document's brackets).
class TSpectrumWriter {
 public:
  // Lines: how many lines the table shows per record.
  TSpectrumWriter(const TSpectrumSettings& Settings, TOutputFormat Format, int Lines);
  void Write(const TSpectrumRecord& Record);
  void Finish();

 private:
  void Table(const TSpectrumRecord& r);
  void Csv(const TSpectrumRecord& r);
  void Json(const TSpectrumRecord& r);

  TSpectrumSettings FSettings;
  TOutputFormat FFormat;
  int FLines;
  int FWritten = 0;
};

// Text as a JSON string literal, quotes included.
std::string JsonString(const std::string& Text);

}  // namespace vandrel::host
