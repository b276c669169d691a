// vandrel spectrum: play a signal into a spectrum point, run the spectrum
// analysis and print its strongest lines, or the whole spectrum as CSV or
// JSON, and plot it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "Command.h"
#include "FilterOptions.h"
#include "OptionValues.h"
#include "RecordingInput.h"
#include "Setup.h"
#include "SpectrumOutput.h"
#include "SvgPlot.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/Exceptions.h"

namespace vandrel::host {

namespace {

constexpr double kPi = std::numbers::pi;

// Table is the default; the format lambda in ParseOptions lets only one of --csv and --json
// replace it.
enum TFormat { fmTable, fmCsv, fmJson };

// Options as typed on the command line. ParseOptions fills them, then checks how they combine, and
// every run path reads them afterwards.
struct TSpectrumOptions {
  bool Demo = false;
  std::string File;
  // One-based record number. Its default of 1 cannot be told from a typed --record 1, so
  // ParseOptions tracks that separately in recordGiven.
  int Record = 1;
  bool All = false;
  TFormat Format = fmTable;
  std::string Plot;  // SVG file to write, or empty
  bool Waterfall = false;
  double PlotMax = 0;  // highest frequency plotted; 0: all
  int Lines = 8;
  std::string Units;
  TTimeWindow Window = wtRectangular;
  TSpectrumType Type = atNormal;
  float Scale = 1.0f;
  bool Logarithmic = false;
  TLogType LogType = ltAbsolute;
  TLogDBSpan Span = ls120;
  TAveraging Averaging = avNone;
  // Handed to SetExpDecay on every analysis by Configure.
  int Decay = 5;
  bool DCDump = false;
  bool FourQuadrant = false;  // phases by quadrant rather than arctan(im/re)
  TFilterOptions Filter;      // filters the signal before the analysis
  // Set only by a typed --units. The default written at the end of ParseOptions leaves it false,
  // so RunChannel can tell a typed unit from the filled-in default.
  bool UnitsGiven = false;
  TRecordingOptions Recording;
};

// Each argument is either an option, which may take the next value, or the single input file. Once
// all arguments are consumed, combinations that contradict each other throw EUsageError before
// anything is played.
TSpectrumOptions ParseOptions(const std::vector<std::string>& Args) {
  TSpectrumOptions o;
  TArgs a(Args);
  bool recordGiven = false;
  std::string typeTyped;
  // Repeating the same format is accepted: --csv --csv stays CSV. Mixing them throws: --csv then
  // --json finds Format already fmCsv, which differs from fmJson.
  auto format = [&o](TFormat f) {
    if (o.Format != fmTable && o.Format != f) throw EUsageError("give either --csv or --json");
    o.Format = f;
  };
  while (a.More()) {
    const std::string arg = a.Next();
    // The arg copy is kept so the unknown-option message and the file name can quote the argument
    // as typed.
    if (a.Is("--demo"))
      o.Demo = true;
    else if (a.Is("--all"))
      o.All = true;
    else if (a.Is("--csv"))
      format(fmCsv);
    else if (a.Is("--json"))
      format(fmJson);
    else if (a.Is("--plot")) {
      o.Plot = a.Value();
      CheckPlotName(o.Plot);
    } else if (a.Is("--phase")) {
      // The index follows the order of the list given, so index 1 selects four-quadrant phases and
      // index 0 selects arctan.
      const int convention =
          ParseEnumOption("phase convention", a.Value(), {"--arctan", "--four-quadrant"});
      o.FourQuadrant = convention == 1;
    } else if (a.Is("--waterfall"))
      o.Waterfall = true;
    else if (a.Is("--fmax")) {
      o.PlotMax = ParseFloatOption("highest frequency", a.Value());
      if (!(o.PlotMax > 0)) throw EUsageError("invalid highest frequency (a number above 0)");
    } else if (a.Is("--dcdump"))
      o.DCDump = true;
    else if (a.Is("--record"))
      o.Record = ParseIntOption("record", a.Value(), 1, 1 << 30), recordGiven = true;
    else if (a.Is("--lines"))
      o.Lines = ParseIntOption("line count", a.Value(), 1, 1 << 30);
    else if (a.Is("--units"))
      o.Units = a.Value(), o.UnitsGiven = true;
    else if (a.Is("--window"))
      o.Window = static_cast<TTimeWindow>(ParseEnumOption("window", a.Value(), TimeWindowNames()));
    else if (a.Is("--type")) {
      typeTyped = a.Value();
      o.Type = static_cast<TSpectrumType>(
          ParseEnumOption("spectrum type", typeTyped, SpectrumTypeNames()));
    } else if (a.Is("--scale")) {
      o.Scale = ParseFloatOption("scale factor", a.Value());
      // A negative factor gives negative amplitudes, which have no level in
      // dB and read as no amplitude at all on a plot.
      if (o.Scale < 0) throw EUsageError("invalid scale factor (a number not below 0)");
    } else if (a.Is("--averaging"))
      o.Averaging =
          static_cast<TAveraging>(ParseEnumOption("averaging", a.Value(), AveragingNames()));
    else if (a.Is("--decay"))
      o.Decay = ParseIntOption("decay", a.Value(), 1, 1 << 30);
    else if (ParseFilterOption(a, o.Filter, "--filter")) {
    } else if (ParseRecordingOption(a, o.Recording)) {
    } else if (a.Is("--span")) {
      o.Span =
          static_cast<TLogDBSpan>(ParseEnumOption("decibel span", a.Value(), LogDBSpanNames()));
    } else if (a.Is("--db")) {
      // The log types, and "off" for a linear spectrum.
      std::vector<std::string> modes = LogTypeNames();
      // "--off" is appended after the log type names, so with n names it gets index n. Any lower
      // index maps straight onto TLogType.
      modes.push_back("--off");
      const int mode = ParseEnumOption("decibel mode", a.Value(), modes);
      // Linear only when the last entry, "--off", was chosen. Otherwise the chosen index is cast
      // to TLogType in the next line, so the two lists must stay in the same order.
      o.Logarithmic = mode != static_cast<int>(modes.size()) - 1;
      if (o.Logarithmic) o.LogType = static_cast<TLogType>(mode);
    } else if (a.IsOption()) {
      throw EUsageError("unknown option '" + arg + "'");
    } else if (o.File.empty()) {
      o.File = arg;
    } else {
      throw EUsageError("more than one input file");
    }
  }
  // Exactly one input is required: --demo with a FILE, or neither of them, gives equal sides and
  // throws.
  if (o.Demo == !o.File.empty()) throw EUsageError("give either --demo or a recording FILE");
  if (o.Demo && (o.All || recordGiven))
    throw EUsageError("--record and --all need a recording FILE");
  if (o.Demo && (o.Recording.MaxSamplesGiven || o.Recording.LibraryOptionsGiven()))
    throw EUsageError(
        "--max-samples, --channel and the other recording options need a "
        "recording FILE");
  if (o.All && recordGiven) throw EUsageError("give either --record or --all");
  // The analysis keeps amplitude and phase only; the sign of the real part
  // is lost in the phase's convention, so neither part can be given back.
  if (o.Type == atReal || o.Type == atImaginary)
    throw EUsageError("--type " + typeTyped +
                      " is not available: the analysis keeps amplitude and phase only "
                      "(--type phase, or --csv for both)");
  // A band without a type would silently filter as a low-pass.
  if (o.Filter.Given && !o.Filter.TypeGiven)
    throw EUsageError("give the filter type: --filter lowpass, highpass, bandpass or bandstop");
  // Filled in after parsing, so the demo's default depends on --demo wherever it appears among the
  // arguments.
  if (o.Units.empty()) o.Units = o.Demo ? "mm/s" : "units";
  return o;
}

// The demo signal: sines of known amplitude at whole frequencies of a 1 s
// record, so that each falls exactly on a spectral line.
struct TTone {
  double Frequency, Amplitude;
};
constexpr TTone kDemoTones[] = {{50, 3.0}, {120, 1.5}, {333, 0.5}, {1000, 0.25}};
constexpr int kDemoSamples = 4096;

// SetLength must come before the data pointer is taken, because the pointer belongs to the resized
// signal. Sample j gets the sum of all four tones at phase 2π·f·j/n.
void FillDemo(TSpectrumPoint& Point) {
  Point.SetLength(kDemoSamples);
  Point.SetSampleTime(1.0f);
  float* data = Point.TimeSignal()->Data();
  // The length is read back from the signal rather than taken from kDemoSamples, so the loop
  // covers exactly what the point holds.
  const int n = Point.TimeSignal()->Length();
  for (int j = 0; j < n; ++j) {
    double v = 0;
    for (const TTone& t : kDemoTones) v += t.Amplitude * std::sin(2 * kPi * t.Frequency * j / n);
    data[j] = static_cast<float>(v);
  }
}

// The same setup is shared by the demo, each recorded channel and the saved setup, so all three
// analyse alike. The setup path alone restores atPhase afterwards.
void Configure(TFFTAnalysis& Analysis, const TSpectrumOptions& o) {
  Analysis.SetTimeWindow(o.Window);
  // The phase comes with every run; its lines are chosen by amplitude.
  Analysis.SetSpectrumType(o.Type == atPhase ? atNormal : o.Type);
  Analysis.SetScaleFactor(o.Scale);
  Analysis.SetLogarithmic(o.Logarithmic);
  Analysis.SetLogType(o.LogType);
  Analysis.SetLogDBSpan(o.Span);
  Analysis.SetAveraging(o.Averaging);
  Analysis.SetExpDecay(o.Decay);
  Analysis.SetDCDump(o.DCDump);
  Analysis.SetFourQuadrantPhase(o.FourQuadrant);
  // Line 0 shows the mean of the record, not the mean folded with the term
  // at half the sampling rate.
  Analysis.SetDCLine(true);
}

// A throwaway analysis with no owner is configured only so that SettingsOf can describe it.
// PhaseFirst then records that phases, not levels, lead the output and the plot.
TSpectrumSettings Settings(const TSpectrumOptions& o, const std::string& Source) {
  TFFTAnalysis analysis(nullptr);
  Configure(analysis, o);
  TSpectrumSettings s = SettingsOf(analysis, o.Units, Source);
  s.PhaseFirst = o.Type == atPhase;
  return s;
}

// Collects what the plot shows; records are added as they are analysed.
class TSpectrumPlot {
 public:
  // Title, subtitle and axis labels depend on PhaseFirst. A phase plot names its convention's
  // range, and a level plot names its unit.
  TSpectrumPlot(const TSpectrumOptions& o, const TSpectrumSettings& s) : FOptions(o) {
    FPlot.Title = (s.PhaseFirst ? "Phase spectrum of " : "Spectrum of ") + s.Source;
    FPlot.Subtitle = "window " + s.Window + ", " + s.Quantity + " level" +
                     (s.DbReference.empty() ? "" : " in dB re " + s.DbReference) +
                     "; 0 Hz: the mean of the record" +
                     (s.PhaseFirst ? std::string("; ") + kPlottedPhasesNote : "");
    FPlot.XLabel = "frequency (Hz)";
    FPlot.YLabel = s.PhaseFirst ? "phase (degrees, " +
                                      std::string(s.FourQuadrant ? "four-quadrant, -180 to 180)"
                                                                 : "arctan(im/re), -90 to 90)")
                                : "level (" + s.LevelUnit + ")";
    FPlot.Waterfall = o.Waterfall;
    FPlot.Markers = s.PhaseFirst;  // a dot on each line whose phase is shown
    FPhase = s.PhaseFirst;
  }
  // With --fmax 500 and 1 Hz spacing, n is at most 500/1 + 1 = 501 lines, covering 0 to 500 Hz. A
  // zero spacing leaves the full length, since the division would be meaningless.
  void Add(const TSpectrumRecord& r) {
    TPlotSeries series;
    series.Label = FOptions.Demo ? "demo" : "record " + std::to_string(r.Record);
    if (r.Faulty) series.Label += " (fault)";
    size_t n = r.Level.size();
    if (FOptions.PlotMax > 0 && r.LineSpacing > 0)
      n = std::min(n, static_cast<size_t>(FOptions.PlotMax / r.LineSpacing) + 1);
    series.X.resize(n);
    for (size_t k = 0; k < n; ++k) series.X[k] = k * r.LineSpacing;
    if (FPhase) {
      // Phases are taken through PlottedPhases, which is given the decibel setting, and are then
      // cut to the same n lines as the levels.
      const std::vector<double> y = PlottedPhases(r, FOptions.Logarithmic);
      series.Y.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
      series.Y.assign(r.Level.begin(), r.Level.begin() + static_cast<std::ptrdiff_t>(n));
    }
    FPlot.Series.push_back(std::move(series));
    // Only fault-free records become FLast, so the named lines come from the last good record, and
    // FLastSeries remembers which series drew it.
    if (!r.Faulty) FLast = r, FLastSeries = FPlot.Series.size() - 1;
  }
  // Does nothing when no record was added. Otherwise it names the standing-out lines of the last
  // good record, then writes the SVG.
  void Write() {
    if (FPlot.Series.empty()) return;
    // The strongest lines of the last record are named on the plot, those
    // that stand out: within 40 dB of the strongest, or above 2 % of it; a
    // phase plot names their phase.
    const std::vector<float>& level = FLast.Level;
    // Capping at the plotted length stops --fmax from naming a line beyond the plotted range.
    const size_t shown = std::min(level.size(), FPlot.Series[FLastSeries].X.size());
    std::vector<float> visible(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(shown));
    const std::vector<int> strongest = StrongestLines(visible, 5);
    for (int k : strongest) {
      // The first line that StrongestLines returns is the reference that every candidate is
      // compared against.
      const double top = visible[strongest.front()];
      // In linear terms the demo's 3.0 at 50 Hz sets a threshold of 0.06, so 0.25 at 1000 Hz is
      // named. In dB, with a top of 0, anything above -40 is named.
      const bool stands = FOptions.Logarithmic ? visible[k] >= top - 40 : visible[k] >= 0.02 * top;
      if (!stands) continue;
      char text[96];
      const double y = FPhase ? FLast.Phase[k] : visible[k];
      // The label shows the same value as the note's y position: a phase in degrees, or else the
      // level.
      std::snprintf(text, sizeof text, FPhase ? "%.4g Hz: %.4g deg" : "%.4g Hz: %.4g",
                    k * FLast.LineSpacing, y);
      FPlot.Notes.push_back({k * FLast.LineSpacing, y, text});
    }
    if (FPlot.Waterfall && FPlot.Series.size() > 1) {
      FPlot.Subtitle += "; records lifted one above the other, the scale is that of record " +
                        FPlot.Series.front().Label.substr(7);
      FPlot.Notes.clear();  // the lifted traces are no longer at the axis' values
    }
    WritePlotSvg(FPlot, FOptions.Plot);
  }

 private:
  // Held by reference, so the plot must not outlive the options it was built from. Both callers
  // keep them alive for the whole run.
  const TSpectrumOptions& FOptions;
  TPlot FPlot;
  TSpectrumRecord FLast;
  size_t FLastSeries = 0;
  bool FPhase = false;
};

// Works on a copy of the options so that one channel's units do not carry over to the next.
// Returns the session's exit code, which turns into exProcessing when any record was a fault.
int RunChannel(const TSpectrumOptions& Options, const TRecordingSource& Source, int Channel) {
  TSpectrumOptions o = Options;
  // The typed unit is passed only when --units was given. Otherwise an empty string is passed, so
  // the filled-in default does not stand in as typed.
  o.Units = ChannelUnits(Source, Channel, o.UnitsGiven ? o.Units : "", "units");
  TSpectrumPoint point(nullptr);
  point.SetSensorUnits(o.Units);
  TRecordSession session(Source, Channel, "spectrum", point);
  // A --record beyond the recording is refused before any playing. With --all the whole count is
  // used, so there is nothing to check.
  if (!o.All && o.Record > session.RecordCount())
    throw EUsageError("record " + std::to_string(o.Record) + " is beyond the " +
                      std::to_string(session.RecordCount()) + " records of " +
                      Source.Describe(Channel));

  TFFTAnalysis analysis(nullptr);
  Configure(analysis, o);
  // The analysis is configured before it is attached to the point, and the filter is built on the
  // same point, so both see the record that the session plays.
  ShowWith(analysis);
  analysis.SetMPoint(&point);
  TRecordFilter filter(o.Filter, point, "spectrum");
  const TSpectrumSettings settings = Settings(o, Source.Describe(Channel));
  TSpectrumWriter out(settings,
                      o.Format == fmCsv    ? ofCsv
                      : o.Format == fmJson ? ofJson
                                           : ofTable,
                      o.Lines);
  TSpectrumPlot plot(o, settings);
  // --record K runs K to K, and --all runs 1 to the record count.
  const int first = o.All ? 1 : o.Record;
  const int last = o.All ? session.RecordCount() : o.Record;
  int failed = 0;
  // The filter runs on from record to record: the records before the one
  // shown pass through it first.
  session.SetRange(TRecordSession::Start(first, o.Filter.Given), last);
  // With a filter given, Start may begin before first, and those records are filtered and then
  // skipped by the k < first test.
  for (int k = TRecordSession::Start(first, o.Filter.Given); k <= last; ++k) {
    // A record that cannot be played is skipped, with no output and no count in failed.
    if (!session.Play(k)) continue;
    // A record holding NaN or infinity is a sensor fault: it is neither
    // filtered (the filter's state runs on into the next record) nor analysed.
    int32_t samples = session.PlayedCount();
    // SampleFault's result is non-empty when the played samples hold NaN or infinity.
    const bool faulty = !SampleFault(point.TimeSignal()->Data(), samples).empty();
    if (!faulty) filter.Process();
    if (k < first) continue;
    // Without resampling the record's own count is known; a filter that
    // resamples changes it in proportion.
    if (!faulty && o.Filter.Given && (o.Filter.Up != 1 || o.Filter.Down != 1))
      samples = static_cast<int32_t>(int64_t{samples} / o.Filter.Down * o.Filter.Up);
    const TSpectrumRecord r = Analyse(analysis, settings, k, samples, session.PlayedSpan());
    if (r.Faulty) {
      // The progress display is broken before the fault line, so the message starts on a line of
      // its own.
      session.BreakProgress();
      std::fprintf(stderr, "vandrel spectrum: record %d: fault: %s\n", k, r.Fault.c_str());
      ++failed;
    }
    // Faulty records are written too, so the CSV fault row and the plot's "(fault)" series appear.
    out.Write(r);
    if (!o.Plot.empty()) plot.Add(r);
  }
  // Progress ends and the writer is finished before the plot, so every record has been added to
  // the plot before it is drawn.
  session.BreakProgress();
  out.Finish();
  if (!o.Plot.empty()) plot.Write();
  return session.ExitCode(failed > 0 ? exProcessing : exSuccess);
}

// RunChannel checks the recording's extension once the file is found, and the
// filter options before the first record; --demo checks the filter first.
void CheckSpectrum(const std::vector<std::string>& Args) {
  // Only parsing and the cheap checks run here. Nothing is opened or played.
  const TSpectrumOptions o = ParseOptions(Args);
  if (!o.Demo) RecordingExtension(o.File);
  CheckFilterOptions(o.Filter);
}

// A file run goes through ForEachChannel, with single naming the output form when there is one.
// The demo builds its point in memory and analyses one record.
int RunSpectrum(const std::vector<std::string>& Args) {
  const TSpectrumOptions o = ParseOptions(Args);
  if (!o.Demo) {
    const TRecordingSource source(o.File, o.Recording, "spectrum");
    const char* single = o.Format == fmCsv    ? "a CSV table"
                         : o.Format == fmJson ? "a JSON document"
                         : !o.Plot.empty()    ? "a plot"
                                              : nullptr;
    return ForEachChannel(source, single, [&](int k) { return RunChannel(o, source, k); });
  }
  TSpectrumPoint point(nullptr);
  point.SetSensorUnits(o.Units);
  FillDemo(point);
  TRecordFilter filter(o.Filter, point, "spectrum");
  // The demo record is filtered once. There are no earlier records to run through the filter
  // first.
  filter.Process();
  TFFTAnalysis analysis(nullptr);
  Configure(analysis, o);
  ShowWith(analysis);
  analysis.SetMPoint(&point);
  std::string source = "demo (";
  for (const TTone& t : kDemoTones) {
    char tone[64];
    // The pointer comparison leaves out the separator before the first tone only, giving "demo (50
    // Hz at 3, 120 Hz at 1.5, ...)".
    std::snprintf(tone, sizeof tone, "%s%g Hz at %g", &t == kDemoTones ? "" : ", ", t.Frequency,
                  t.Amplitude);
    source += tone;
  }
  source += ")";
  TSpectrumSettings settings = Settings(o, source);
  // Numbered is turned off for the demo's single record.
  settings.Numbered = false;
  TSpectrumWriter out(settings,
                      o.Format == fmCsv    ? ofCsv
                      : o.Format == fmJson ? ofJson
                                           : ofTable,
                      o.Lines);
  int32_t samples = kDemoSamples;
  // Same scaling as for a recording. When Up and Down are both 1 the count stays 4096.
  if (o.Filter.Given)
    samples = static_cast<int32_t>(int64_t{samples} / o.Filter.Down * o.Filter.Up);
  // The demo is analysed as record 1 with a span of 1.0, matching the one-second sample time set
  // in FillDemo.
  const TSpectrumRecord r = Analyse(analysis, settings, 1, samples, 1.0);
  out.Write(r);
  out.Finish();
  if (!o.Plot.empty()) {
    TSpectrumPlot plot(o, settings);
    plot.Add(r);
    plot.Write();
  }
  return exSuccess;
}

// A setup stores a recording to be played later, so --demo is refused, and so are the recording
// options that a setup does not keep.
TSpectrumOptions ParseSetupOptions(const std::vector<std::string>& Args) {
  TSpectrumOptions o = ParseOptions(Args);
  if (o.Demo) throw EUsageError("a setup plays a recording: give FILE, not --demo");
  if (o.Recording.MaxSamplesGiven || o.Recording.LibraryOptionsGiven())
    throw EUsageError(
        "a setup does not keep --max-samples, --channel and the other recording "
        "options: give them to vandrel run");
  return o;
}

}  // namespace

void CheckSpectrumSetup(const std::vector<std::string>& Args) {
  // The setup check parses the options and checks the file's extension only.
  RecordingExtension(ParseSetupOptions(Args).File);
}

// Turns the options into a setup: the recording's path, the record range, the output form and the
// plot, plus a point, an optional FIR filter and an FFT analysis, each created with the setup as
// owner argument.
void BuildSpectrumSetup(const std::vector<std::string>& Args, TVandrelSetup& Setup,
                        const std::string& FormFile) {
  const TSpectrumOptions o = ParseSetupOptions(Args);
  RecordingFormat(o.File);  // refuses what could not be played
  // The recording is named from the form's folder, so that the two can move
  // together.
  std::error_code ec;
  // Any error from absolute goes to ec without being checked here. An empty relative path then
  // falls back to the FILE as typed.
  const std::filesystem::path form = std::filesystem::absolute(FormFile, ec).parent_path();
  const std::filesystem::path relative =
      std::filesystem::absolute(o.File, ec).lexically_relative(form);
  Setup.SetRecording(relative.empty() ? o.File : relative.generic_string());
  Setup.SetFirstRecord(o.All ? 1 : o.Record);
  // --all is stored as first 1, last 0. --record K is stored as K to K.
  Setup.SetLastRecord(o.All ? 0 : o.Record);
  Setup.SetOutput(o.Format == fmCsv ? "csv" : o.Format == fmJson ? "json" : "table");
  Setup.SetLines(o.Lines);
  Setup.SetPlot(o.Plot);

  auto* point = new TSpectrumPoint(&Setup);
  point->SetName("Point");
  point->SetSensorUnits(o.Units);
  Setup.SetPoint(point);
  if (o.Filter.Given) {
    auto* filter = new TFIRAnalysis(&Setup);
    filter->SetName("Filter");
    // AutoCalculate is turned off before the band is set.
    filter->SetAutoCalculate(false);
    // The band setters keep a frequency only below the point's Nyquist
    // frequency: a point of 2 samples over a nanosecond admits any.
    TSpectrumPoint wide(nullptr);
    // At 1e-9 s per sample the Nyquist frequency is 500 MHz, so any band that is typed is kept.
    wide.SetLength(2);
    wide.SetSampleTime(1e-9f);
    filter->SetMPoint(&wide);
    filter->SetFilterType(o.Filter.Type);
    filter->SetCenterFrequency(o.Filter.Centre);
    filter->SetBandwidth(o.Filter.Bandwidth);
    filter->SetTransitionBW1(o.Filter.Transition1);
    filter->SetTransitionBW2(o.Filter.Transition2);
    filter->SetStopBandAtt(o.Filter.Attenuation);
    filter->SetUpSample(o.Filter.Up);
    filter->SetDownSample(o.Filter.Down);
    // The filter moves to the real point before the block ends and wide is destroyed, so it is no
    // longer attached to the local point.
    filter->SetMPoint(point);
  }
  auto* analysis = new TFFTAnalysis(&Setup);
  analysis->SetName("Spectrum");
  Configure(*analysis, o);
  // Configure sends atNormal for phase so that RunChannel picks lines by amplitude. The saved
  // setup keeps the type that was typed instead.
  if (o.Type == atPhase) analysis->SetSpectrumType(atPhase);
  analysis->SetMPoint(point);
}

// The command's name, its one-line summary and its help text, followed by the check that parses
// without playing and the run entry point.
extern const TCommand SpectrumCommand = {
    "spectrum",
    "analyse a demo signal or a recording: strongest lines, CSV, JSON or a plot",
    "usage: vandrel spectrum --demo [options]\n"
    "       vandrel spectrum FILE [--record K | --all] [options]\n"
    "\n"
    "Plays a signal into a spectrum point, runs the spectrum analysis and prints\n"
    "the strongest spectral lines (frequency in Hz, level, unit), after a header\n"
    "naming the samples (and the length they are zero-padded to, a power of two),\n"
    "the sample rate, the line spacing, the window, the quantity, the dB\n"
    "reference and the unit.\n"
    "\n"
    "  --demo            sines of 3 at 50 Hz, 1.5 at 120 Hz, 0.5 at 333 Hz and\n"
    "                    0.25 at 1000 Hz, 4096 samples over 1 s\n"
    "  FILE              a .sgl, .bin or .dat recording (extension in any case)\n"
    "  --record K        play record K (default 1)\n"
    "  --all             play every record in turn (averaging runs across them)\n"
    "  --window NAME     rectangular (default), hanning, hamming, flattop,\n"
    "                    bartlet, blackman, exponent; also hann, bartlett, boxcar\n"
    "  --type NAME       normal: peak amplitude (default); rms: amplitude/sqrt(2);\n"
    "                    power: squared peak amplitude; phase: the lines' phase in\n"
    "                    degrees beside their amplitude. real and imaginary are\n"
    "                    not available.\n"
    "  --phase NAME      arctan (default): arctan(im/re) of the line's Fourier\n"
    "                    term, -90 to +90 degrees (90 where the real part is 0),\n"
    "                    so x and -x show the same phase; four-quadrant: the\n"
    "                    angle from -180 to 180 degrees that numpy.angle gives for\n"
    "                    numpy.fft.rfft of the windowed record (a cosine reads 0,\n"
    "                    a sine -90)\n"
    "  --scale F         multiply every amplitude by F (default 1; not below 0)\n"
    "  --db MODE         off (default), absolute (dB re strongest line: it reads 0),\n"
    "                    relative (dB re 1 unit; for power dB re 1 unit^2)\n"
    "  --span DB         60, 90, 120 (default) or 150: decibels shown below the reference\n"
    "  --averaging NAME  none (default), infinitelinear, infiniteexponential\n"
    "  --decay N         weight of the exponential average (default 5)\n"
    "  --dcdump          remove the mean before the transform\n"
    "  --lines K         how many lines to print (default 8)\n"
    "  --units TEXT      the sensor's unit (default mm/s for the demo, else units)\n"
    "  --csv             the whole spectrum as CSV: one header row\n"
    "                    record,frequency_hz,level,unit,phase_deg,phase_convention,\n"
    "                    note, one row per line (note: mean on line 0; fault: ...\n"
    "                    on the one row of a faulty record)\n"
    "  --json            the whole spectrum as JSON, the header facts as fields\n"
    "  --plot FILE.svg   also draw the spectrum as an SVG plot, the strongest lines\n"
    "                    named; several records overlaid; with --type phase the\n"
    "                    phases in degrees\n"
    "  --waterfall       in the plot, lift each record above the one before\n"
    "  --fmax HZ         plot the lines up to HZ only\n"
    "\n" VANDREL_RECORDING_HELP
    "\n"
    "What the numbers mean: a sinusoid of amplitude A on a line reads A (normal),\n"
    "A/sqrt(2) (rms) or A^2 (power), whatever the window; between two lines it\n"
    "reads less by the window's scalloping loss. dB values are 20 log10 of an\n"
    "amplitude ratio and 10 log10 of a power ratio, each naming its reference\n"
    "(9 (mm/s)^2 is 9.54 dB re 1 (mm/s)^2). Line 0 (0 Hz) is the mean of the\n"
    "record (window-weighted): a constant c reads |c| (normal, rms) or c^2\n"
    "(power); the term at half the sampling rate is not shown. A record that is\n"
    "not a power of two long is windowed over its own samples and then zero-\n"
    "padded at its own sample rate to the next power of two, the levels\n"
    "corrected for the padding: the line spacing is sample rate / padded length.\n"
    "A record holding NaN or infinity is reported as a fault (a sensor fault) and\n"
    "not analysed.\n"
    "\n"
    "Filtering before the analysis (the filter runs on from record to record;\n"
    "with --record K, records 1 to K - 1 pass through it first):\n"
    "  --filter NAME       lowpass, highpass, bandpass, bandstop\n" VANDREL_FILTER_OPTIONS_HELP
    "\n"
    "A damaged recording (a record short of values or unreadable) has its\n"
    "readable records shown all the same: a short record plays its values and\n"
    "zeros up to its count, and is named on standard error.\n"
    "\n"
    "exit codes: 0 success, 1 usage, 2 input/output (also a damaged recording,\n"
    "whose readable records are still shown), 3 a record could not be played or\n"
    "is a fault\n",
    CheckSpectrum,
    RunSpectrum,
};

}  // namespace vandrel::host
