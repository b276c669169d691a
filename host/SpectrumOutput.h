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
  bool PhaseFirst = false;    // the table shows the phase of each line first
  bool FourQuadrant = false;  // phases by quadrant, -180 to 180 (numpy.angle)
  // Levels in dB, converted by the host from the linear lines: 10 log10 of
  // a power, 20 log10 of an amplitude, re the strongest line or re 1 unit.
  bool Decibel = false;
  bool DbRelativeToStrongest = false;
};

// The phase convention in words, for headers and plots.
std::string PhaseConvention(const TSpectrumSettings& Settings);
// What line 0 holds, in words.
extern const char* const kDCLineNote;

// One analysed record.
struct TSpectrumRecord {
  int Record = 0;
  int32_t Samples = 0;  // the signal's own samples
  int32_t Padded = 0;   // the transform's length, a power of two
  double Span = 0;      // seconds covered by the samples
  double SampleRate = 0;
  double LineSpacing = 0;
  std::vector<float> Level, Phase;  // one per line, line k at k * LineSpacing
  // A record that could not be analysed (a sensor fault: NaN or infinity in
  // the record, or a spectrum that overflows); Fault says why. It has no
  // lines.
  bool Faulty = false;
  std::string Fault;
};

// The settings of Analysis, whose point's sensor unit is Unit. Read before
// ShowWith changes the analysis.
TSpectrumSettings SettingsOf(const TAmpltAnalysis& Analysis, const std::string& Unit,
                             const std::string& Source);

// Sets Analysis up for what the host shows: line 0 the mean (DCLine), linear
// lines (the host converts to dB itself, 10 log10 for power), and the record's
// own samples windowed before the padding (RecordLength, set per record by
// Analyse).
void ShowWith(TAmpltAnalysis& Analysis);

// Why the first Count samples of Data cannot be analysed (NaN or infinity),
// or empty when they can.
std::string SampleFault(const float* Data, int32_t Count);

// The facts of the record of Samples own samples (0: all) that Point holds,
// Span its seconds (0: from the point); faulty when it holds NaN or infinity.
TSpectrumRecord RecordFacts(const TSpectrumPoint& Point, int Record, int32_t Samples, double Span);
// Adds the spectrum that Analysis has written for the record r, as the host
// shows it (in dB when Settings say so); a spectrum that is not finite makes
// r faulty.
void TakeSpectrum(const TAmpltAnalysis& Analysis, const TSpectrumSettings& Settings,
                  TSpectrumRecord& r);

// Runs Analysis over the point's record of Samples own samples (0: all) and
// returns its spectrum as the host shows it, with the facts of the record:
// Span the record's seconds (0: from the point). A record holding NaN or
// infinity is not analysed (so that an average goes on unspoilt) and comes
// back faulty, as does a spectrum that is not finite.
TSpectrumRecord Analyse(TAmpltAnalysis& Analysis, const TSpectrumSettings& Settings, int Record,
                        int32_t Samples, double Span);

enum TOutputFormat { ofTable, ofCsv, ofJson };

// The phases of r worth plotting: those of lines within 60 dB of the
// strongest (Decibel: the levels are in dB); the others, whose phase is that
// of noise, are NaN (a plot leaves them out).
std::vector<double> PlottedPhases(const TSpectrumRecord& r, bool Decibel);
extern const char* const kPlottedPhasesNote;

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
