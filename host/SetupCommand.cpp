// vandrel save-setup and vandrel run: keep an analysis as a form, and play
// the recording a form names through the components it holds.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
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
#include "vandrel/platform/ClassRegistry.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/FormStorage.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::host {

// The property table read and written by the form storage; the defaults given (1, 0, "table", 8,
// "") match the fields' initial values in Setup.h, so keep the two in step.
const TClassInfo& TVandrelSetup::StaticClassInfo() {
  using C = TVandrelSetup;
  static const TClassInfo Info = MakeClassInfo<C, TComponent>(
      "TVandrelSetup",
      {
          Property("Recording", &C::Recording, &C::SetRecording),
          Property("FirstRecord", &C::FirstRecord, &C::SetFirstRecord, std::optional<int32_t>(1)),
          Property("LastRecord", &C::LastRecord, &C::SetLastRecord, std::optional<int32_t>(0)),
          Property("Point", &C::Point, &C::SetPoint),
          Property("Output", &C::Output, &C::SetOutput, std::optional<std::string>("table")),
          Property("Lines", &C::Lines, &C::SetLines, std::optional<int32_t>(8)),
          Property("Plot", &C::Plot, &C::SetPlot, std::optional<std::string>("")),
          Property("Indicator", &C::Indicator, &C::SetIndicator),
          Property("Alarm", &C::Alarm, &C::SetAlarm),
      });
  return Info;
}

void RegisterSetupClasses() {
  // The static initialiser runs the lambda on the first call only, so repeated calls register
  // nothing twice; the analysis classes go first, then the setup's own class, the point classes
  // and the file reader.
  static const bool done = [] {
    SignalAnalysis::RegisterClasses();
    for (const TClassInfo* c :
         {&TVandrelSetup::StaticClassInfo(), &TSpectrumPoint::StaticClassInfo(),
          &TTimePoint::StaticClassInfo(), &TFileStoring::StaticClassInfo()})
      RegisterClass(*c);
    return true;
  }();
  (void)done;
}

namespace {

// The band of each stored FIR filter. A filter's CenterFrequency and
// Bandwidth are kept only below its point's Nyquist frequency, which a form
// being read does not have yet (the point is linked last): the values are
// taken from the form's text and set once the point holds a record.
struct TStoredBand {
  float Centre = 0, Bandwidth = 0;
};

// Scans the form's text line by line for the object of the filter named Name. Nested objects raise
// depth and each "end" lowers it, so only properties at the filter's own level are read. Example:
// "object Filter: TFIRAnalysis", "CenterFrequency = 1000", "object X ... end", "end" gives Centre
// 1000. A value that is absent stays 0, and only the first matching object is read.
TStoredBand StoredBand(const std::string& Text, const std::string& Name) {
  TStoredBand band;
  std::istringstream in(Text);
  std::string line;
  bool inside = false;
  int depth = 0;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    // Trims leading spaces and tabs and trailing spaces, tabs and carriage returns, so a form with
    // CRLF line ends matches too.
    const std::string t = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    // rfind at position 0 is a prefix test.
    if (t.rfind("object ", 0) == 0) {
      if (inside)
        ++depth;
      else if (t == "object " + Name + ": TFIRAnalysis" ||
               t == "object " + Name + ": TFIRFilterAnalysis")
        inside = true, depth = 0;
      continue;
    }
    if (!inside) continue;
    if (t == "end") {
      // Post-decrement: an "end" at depth 0 closes the filter's own object and stops the scan; a
      // deeper one closes a nested object.
      if (depth-- == 0) break;
      continue;
    }
    if (depth != 0) continue;
    const size_t eq = t.find(" = ");
    if (eq == std::string::npos) continue;
    const std::string key = t.substr(0, eq), value = t.substr(eq + 3);
    // std::stof throws for text that does not start with a number and for one out of float range;
    // both become EReadError. A number followed by other text reads as its leading number.
    try {
      if (key == "CenterFrequency") band.Centre = std::stof(value);
      if (key == "Bandwidth") band.Bandwidth = std::stof(value);
    } catch (const std::exception&) {
      throw EReadError("the band of filter " + Name + " does not read as a number");
    }
  }
  return band;
}

// CheckInputFile refuses missing, directory and non-regular files before fopen. errno is cleared
// so that the value read after a failed fopen is fopen's own. The unique_ptr closes the file on
// every exit, the throws included.
std::string ReadText(const std::string& File) {
  CheckInputFile(File);
  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(File.c_str(), "rb"),
                                                           &std::fclose);
  if (!in) throw EInOutError(FileErrorText("open", File, errno), errno);
  std::string text;
  char block[4096];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, in.get())) > 0) text.append(block, got);
  if (std::ferror(in.get())) {
    // fread need not set errno, so EIO is reported when it is still 0.
    const int code = errno != 0 ? errno : EIO;
    throw EInOutError(FileErrorText("read", File, code), code);
  }
  return text;
}

// `save-setup SETUP.form [spectrum] ARGS...`: the form to write and the
// spectrum command line.
struct TSaveSetupArgs {
  std::string Form;
  std::vector<std::string> Command;
};

// A leading "--" is dropped, at least the form and one more argument are needed, and a leading
// "spectrum" word is dropped. Example: {"bearing.form", "spectrum", "v.sgl", "--all"} gives Form
// "bearing.form" and Command {"v.sgl", "--all"}.
TSaveSetupArgs ParseSaveSetupArgs(const std::vector<std::string>& Args) {
  std::vector<std::string> rest = Args;
  if (!rest.empty() && rest[0] == "--") rest.erase(rest.begin());
  if (rest.size() < 2) throw EUsageError("give the setup to write and the spectrum command line");
  TSaveSetupArgs s{rest[0], std::vector<std::string>(rest.begin() + 1, rest.end())};
  if (!s.Command.empty() && s.Command[0] == "spectrum") s.Command.erase(s.Command.begin());
  return s;
}

// The check touches no file: it runs only CheckSpectrumSetup's argument checks.
void CheckSaveSetup(const std::vector<std::string>& Args) {
  CheckSpectrumSetup(ParseSaveSetupArgs(Args).Command);
}

int RunSaveSetup(const std::vector<std::string>& Args) {
  const TSaveSetupArgs args = ParseSaveSetupArgs(Args);
  const std::string& form = args.Form;
  // The classes are registered before the setup is built and written.
  RegisterSetupClasses();
  TVandrelSetup setup(nullptr);
  setup.SetName("Setup");
  BuildSpectrumSetup(args.Command, setup, form);
  WriteComponentFile(form, setup);
  // LastRecord 0 is printed as "the last". The temporary string from to_string lives until the end
  // of the full expression, so its c_str stays valid during printf.
  std::printf("%s: setup of %s (records %d to %s), re-run with: vandrel run %s\n", form.c_str(),
              setup.Recording().c_str(), setup.FirstRecord(),
              setup.LastRecord() == 0 ? "the last" : std::to_string(setup.LastRecord()).c_str(),
              form.c_str());
  return exSuccess;
}

// A filter of the setup, run as `vandrel spectrum` runs its filter.
TFilterOptions FilterOptionsOf(const TFIRFilterAnalysis& f, const TStoredBand& Band) {
  // Given is set so that the options count as a filter asked for. The band comes from the form's
  // text (StoredBand) and not from the filter object, whose centre and bandwidth are limited by a
  // Nyquist frequency the point does not yet have.
  TFilterOptions o;
  o.Given = true;
  o.Type = f.FilterType();
  o.Centre = Band.Centre;
  o.Bandwidth = Band.Bandwidth;
  o.Transition1 = f.TransitionBW1();
  o.Transition2 = f.TransitionBW2();
  o.Attenuation = f.StopBandAtt();
  o.Up = f.UpSample();
  o.Down = f.DownSample();
  return o;
}

// `run SETUP.form [recording options]`: the form to read.
std::string ParseSetupArgs(const std::vector<std::string>& Args,
                           TRecordingOptions* Recording = nullptr) {
  // Each argument is a recording option, an unknown option (refused) or the single setup file.
  // Recording is null for CheckSetup, which only checks the arguments.
  TArgs a(Args);
  std::string file;
  TRecordingOptions recording;
  while (a.More()) {
    const std::string arg = a.Next();
    if (ParseRecordingOption(a, recording)) continue;
    if (a.IsOption()) throw EUsageError("unknown option '" + arg + "'");
    if (!file.empty()) throw EUsageError("more than one setup");
    file = arg;
  }
  if (file.empty()) throw EUsageError("give a SETUP form");
  if (Recording != nullptr) *Recording = recording;
  return file;
}

void CheckSetup(const std::vector<std::string>& Args) {
  ParseSetupArgs(Args);
}

// The recording a setup names, a relative name read from the form's folder;
// a missing file or another extension stops the run here.
std::string RecordingOf(const TVandrelSetup& Setup, const std::string& File) {
  // An empty Recording is refused before any path is built.
  if (Setup.Recording().empty()) throw EReadError(File + ": the setup names no Recording");
  std::filesystem::path recording = Setup.Recording();
  // absolute(File) resolves a form named without a folder against the current directory, so the
  // recording is looked for beside the form.
  if (recording.is_relative())
    recording = std::filesystem::absolute(File).parent_path() / recording;
  const std::string source = recording.lexically_normal().string();
  // The answer is discarded; the call is made for its errors: a missing file, a non-regular file
  // or an extension no reader takes.
  RecordingFormat(source);
  return source;
}

// The names must match exactly, in lower case.
TOutputFormat OutputOf(const TVandrelSetup& Setup, const std::string& File) {
  if (Setup.Output() == "csv") return ofCsv;
  if (Setup.Output() == "json") return ofJson;
  if (Setup.Output() != "table")
    throw EReadError(File + ": Output '" + Setup.Output() + "' is not table, csv or json");
  return ofTable;
}

// The components linked to the point, in the form's order: filters first,
// then the analyses; collections run their members themselves.
struct TLinkedComponents {
  std::vector<std::unique_ptr<TRecordFilter>> Filters;
  std::vector<std::pair<int64_t, int64_t>> Ratios;  // each filter's up and down factors
  std::vector<TAnalysis*> Analyses;
  std::vector<TAmpltAnalysis*> Spectra;
  std::vector<TSValueAnalysis*> Values;
};

// Walks the setup's components in the form's order. The filter test comes first, so a
// TFIRFilterAnalysis never lands in Analyses, and a filter on another point is ignored. Every
// other TAnalysis is analysed whatever its point, spectra are kept only for the setup's point, and
// every scalar analysis is listed.
TLinkedComponents LinkedComponents(TVandrelSetup& Setup, const std::string& Text,
                                   const std::string& File) {
  TMeasuringPoint* point = Setup.Point();
  TLinkedComponents l;
  for (int i = 0; i < Setup.ComponentCount(); ++i) {
    TComponent* c = Setup.Components(i);
    if (auto* f = dynamic_cast<TFIRFilterAnalysis*>(c)) {
      if (f->MPoint() == point) {
        const TFilterOptions o = FilterOptionsOf(*f, StoredBand(Text, f->Name()));
        l.Filters.push_back(std::make_unique<TRecordFilter>(o, *point, "run"));
        // Factors below 1 count as 1, so a 0 in the form means no resampling in the sample-count
        // arithmetic of RunSetupChannel.
        l.Ratios.emplace_back(std::max(1, o.Up), std::max(1, o.Down));
      }
    } else if (auto* an = dynamic_cast<TAnalysis*>(c)) {
      l.Analyses.push_back(an);
      if (auto* s = dynamic_cast<TAmpltAnalysis*>(c); s && s->MPoint() == point)
        l.Spectra.push_back(s);
      if (auto* v = dynamic_cast<TSValueAnalysis*>(c)) l.Values.push_back(v);
    }
  }
  // Checked here, before any record is played.
  if (!l.Spectra.empty() && dynamic_cast<TSpectrumPoint*>(point) == nullptr)
    throw EReadError(File + ": a spectrum analysis needs a TSpectrumPoint");
  return l;
}

// The plot of the first spectrum's records, titled by its settings.
TPlot SpectrumPlot(const TSpectrumSettings& S, const std::string& Source) {
  // Title, subtitle and axis labels follow the first spectrum's settings: phase or level, window,
  // quantity and dB reference.
  TPlot plot;
  plot.Title = (S.PhaseFirst ? "Phase spectrum of " : "Spectrum of ") + Source;
  plot.Subtitle = "window " + S.Window + ", " + S.Quantity + " level" +
                  (S.DbReference.empty() ? "" : " in dB re " + S.DbReference) +
                  "; 0 Hz: the mean of the record" +
                  (S.PhaseFirst ? std::string("; ") + kPlottedPhasesNote : "");
  plot.XLabel = "frequency (Hz)";
  plot.Markers = S.PhaseFirst;  // a dot on each line whose phase is shown
  plot.YLabel =
      S.PhaseFirst ? "phase (degrees, " + std::string(S.FourQuadrant ? "four-quadrant, -180 to 180)"
                                                                     : "arctan(im/re), -90 to 90)")
                   : "level (" + S.LevelUnit + ")";
  return plot;
}

// Line j lies at j times LineSpacing Hz; Y holds the plotted phases or the levels, whichever the
// settings show first.
TPlotSeries RecordSeries(const TSpectrumRecord& R, const TSpectrumSettings& S, int K) {
  TPlotSeries series;
  series.Label = "record " + std::to_string(K) + (R.Faulty ? " (fault)" : "");
  const std::vector<double> y = S.PhaseFirst ? PlottedPhases(R, S.Decibel)
                                             : std::vector<double>(R.Level.begin(), R.Level.end());
  for (size_t j = 0; j < y.size(); ++j) {
    series.X.push_back(j * R.LineSpacing);
    series.Y.push_back(y[j]);
  }
  return series;
}

// The alarm's grade of the indicator for record K, printed in a table;
// whether it is red.
bool GradeRecord(TVandrelSetup& Setup, TOutputFormat Output, int K) {
  // Called only when both Alarm and Indicator are set. The indicator's current value is graded;
  // the level is printed only in table output, and the answer for red is added to the caller's
  // count as 0 or 1.
  TAlarm& alarm = *Setup.Alarm();
  alarm.SetValue(Setup.Indicator()->Value());
  alarm.CalcAlarms();
  const std::string level = EnumOptionName(AlarmLevelNames()[alarm.AlarmLevel()]);
  if (Output == ofTable)
    std::printf("# record %d: %s %g is %s\n", K, Setup.Indicator()->Name().c_str(),
                Setup.Indicator()->Value(), level.c_str());
  return alarm.AlarmLevel() == alRed;
}

// Runs the setup of form File (read from Text, afresh for each channel) on
// channel Channel of Recording.
int RunSetupChannel(const std::string& file, const std::string& text,
                    const TRecordingSource& Recording, int Channel) {
  // The form is read again for each channel, so every channel starts with fresh components and
  // cold filters.
  TVandrelSetup setup(nullptr);
  ReadRootComponent(text, setup);

  TMeasuringPoint* point = setup.Point();
  if (point == nullptr) throw EReadError(file + ": the setup names no Point to play into");
  // A form's point in plain "units" takes the recording's own unit.
  const std::string formUnits = point->SensorUnits() == "units" ? "" : point->SensorUnits();
  // With a unit named in the form, ChannelUnits uses it and refuses one that contradicts the file;
  // else the channel's own unit; else the point's current unit.
  point->SetSensorUnits(ChannelUnits(Recording, Channel, formUnits, point->SensorUnits()));
  const std::string source = Recording.Describe(Channel);
  const TOutputFormat output = OutputOf(setup, file);
  TLinkedComponents linked = LinkedComponents(setup, text, file);
  const auto& filters = linked.Filters;
  const auto& spectra = linked.Spectra;

  // The session is opened before the range check because the record count comes from it.
  TRecordSession session(Recording, Channel, "run", *point);
  // A FirstRecord below 1 is taken as 1, and LastRecord 0 means the last record. Example: 3 and 0
  // over 10 records play 3 to 10; a negative LastRecord makes first greater than last, which is
  // refused.
  const int first = std::max(1, setup.FirstRecord());
  const int last = setup.LastRecord() == 0 ? session.RecordCount() : setup.LastRecord();
  if (last > session.RecordCount() || first > last)
    throw EReadError(file + ": records " + std::to_string(first) + " to " + std::to_string(last) +
                     " are not among the " + std::to_string(session.RecordCount()) +
                     " records of " + source);

  std::vector<std::unique_ptr<TSpectrumWriter>> writers;
  std::vector<TSpectrumSettings> settings;
  // One settings entry and one writer per spectrum, in the same order as spectra; with several,
  // each source name is suffixed with the analysis's name.
  for (TAmpltAnalysis* s : spectra) {
    settings.push_back(
        SettingsOf(*s, point->SensorUnits().empty() ? "units" : point->SensorUnits(), source));
    if (spectra.size() > 1) settings.back().Source += " (" + s->Name() + ")";
    writers.push_back(std::make_unique<TSpectrumWriter>(settings.back(), output, setup.Lines()));
    // Shown as `vandrel spectrum` shows it: line 0 the mean, dB by the host.
    ShowWith(*s);
  }
  // Only the first spectrum's records are plotted, so the plot takes its settings.
  TPlot plot = spectra.empty() ? TPlot() : SpectrumPlot(settings[0], source);
  int failed = 0, red = 0;
  // The filters run on from record to record: the records before the first
  // shown pass through them first, as `vandrel spectrum --record K` does.
  const int start = TRecordSession::Start(first, !filters.empty());
  // The progress line counts the warm-up records too.
  session.SetRange(start, last);
  for (int k = start; k <= last; ++k) {
    // A record that cannot be played was already named by the session and counts among its skipped
    // records.
    if (!session.Play(k)) continue;
    const int32_t n = session.PlayedCount();
    // A record holding NaN or infinity is a sensor fault: it is neither
    // filtered nor analysed nor graded.
    const std::string fault = SampleFault(point->TimeSignal()->Data(), n);
    // A fault in a warm-up record is neither reported nor counted, but that record still bypasses
    // the filters.
    if (!fault.empty() && k >= first) {
      session.BreakProgress();
      std::fprintf(stderr, "vandrel run: record %d: fault: %s\n", k, fault.c_str());
      ++failed;
      if (spectra.empty() && output == ofTable)
        std::printf("# record %d: fault: %s\n", k, fault.c_str());
    }
    // Resampling filters change the record's own count in proportion.
    int64_t samples = n;
    // Each filter scales the count by up / down, dividing first. Example: 1001 samples through up
    // 1, down 4 give 250; then through up 3, down 2 give 375.
    if (fault.empty())
      for (size_t i = 0; i < filters.size(); ++i) {
        filters[i]->Process();
        samples = samples / linked.Ratios[i].second * linked.Ratios[i].first;
      }
    // Warm-up records stop here, after passing through the filters.
    if (k < first) continue;
    if (fault.empty()) {
      // Each spectrum is told the resampled length, so its record matches what the filters put
      // out.
      for (TAmpltAnalysis* s : spectra) s->SetRecordLength(static_cast<int32_t>(samples));
      for (TAnalysis* an : linked.Analyses) an->AnalyzeData();
    }
    // A faulty record still gets a row in each spectrum's output, marked with its fault, and a
    // series in the plot.
    for (size_t i = 0; i < spectra.size(); ++i) {
      TSpectrumRecord r = RecordFacts(*spectra[i]->MPoint(), k, static_cast<int32_t>(samples),
                                      session.PlayedSpan());
      if (!fault.empty()) {
        r.Faulty = true;
        r.Fault = fault;
      }
      TakeSpectrum(*spectra[i], settings[i], r);
      // TakeSpectrum may itself find a record faulty; that is reported and counted here, while
      // faults in the samples were counted above, so no record is counted twice.
      if (r.Faulty && fault.empty()) {
        std::fprintf(stderr, "vandrel run: record %d: fault: %s\n", k, r.Fault.c_str());
        ++failed;
      }
      writers[i]->Write(r);
      if (i == 0 && !setup.Plot().empty()) plot.Series.push_back(RecordSeries(r, settings[0], k));
    }
    // A faulty record gets no scalar values and no grade.
    if (!fault.empty()) continue;
    if (!linked.Values.empty() && output == ofTable) {
      std::printf("# record %d:", k);
      for (TSValueAnalysis* v : linked.Values) std::printf(" %s %g", v->Name().c_str(), v->Value());
      std::printf("\n");
    }
    if (setup.Indicator() != nullptr && setup.Alarm() != nullptr)
      red += GradeRecord(setup, output, k);
  }
  // The progress line is ended before the writers add their closing output.
  session.BreakProgress();
  for (auto& w : writers) w->Finish();
  // A relative plot path is taken from the form's folder, like the recording; no file is written
  // when no record was plotted.
  if (!setup.Plot().empty() && !plot.Series.empty()) {
    std::filesystem::path svg = setup.Plot();
    if (svg.is_relative()) svg = std::filesystem::absolute(file).parent_path() / svg;
    WritePlotSvg(plot, svg.string());
  }
  // A red grade gives exAlarm and a fault exProcessing; ExitCode then adds the damaged file and
  // the skipped records under its own rule.
  return session.ExitCode(red > 0 ? exAlarm : failed > 0 ? exProcessing : exSuccess);
}

// The form is read once here to find its Point, Recording and Output, and again for each channel
// in RunSetupChannel. The classes must be registered before ReadRootComponent so that the form
// reader knows them.
int RunSetup(const std::vector<std::string>& Args) {
  TRecordingOptions options;
  const std::string file = ParseSetupArgs(Args, &options);
  const std::string text = ReadText(file);
  RegisterSetupClasses();
  TVandrelSetup setup(nullptr);
  ReadRootComponent(text, setup);
  if (setup.Point() == nullptr) throw EReadError(file + ": the setup names no Point to play into");
  const TRecordingSource recording(RecordingOf(setup, file), options, "run");
  const TOutputFormat output = OutputOf(setup, file);
  // A CSV table, a JSON document or a plot holds one channel, so ForEachChannel refuses a
  // recording with several channels chosen; a table allows several.
  const char* single = output == ofCsv         ? "a CSV table"
                       : output == ofJson      ? "a JSON document"
                       : !setup.Plot().empty() ? "a plot"
                                               : nullptr;
  return ForEachChannel(recording, single,
                        [&](int k) { return RunSetupChannel(file, text, recording, k); });
}

}  // namespace

// The check answers usage errors from the arguments alone; the run builds the setup and writes the
// form.
extern const TCommand SaveSetupCommand = {
    "save-setup",
    "write the setup that a spectrum command line describes, for vandrel run",
    "usage: vandrel save-setup SETUP.form spectrum FILE [spectrum options]\n"
    "\n"
    "Writes a form holding a spectrum point, the spectrum analysis with the\n"
    "options given (and the filter, when one is given), and the recording to\n"
    "play (named from the form's folder), in the package's own form storage.\n"
    "`vandrel run SETUP.form` plays it again; the form is text and may be edited.\n"
    "\n"
    "example: vandrel save-setup bearing.form spectrum examples/vibration.sgl --all --window "
    "hann\n",
    CheckSaveSetup,
    RunSaveSetup,
};

// The check only parses the arguments; the run reads the form and plays each chosen channel.
extern const TCommand RunCommand = {
    "run",
    "play the recording a setup names through the components it holds",
    "usage: vandrel run SETUP.form [recording options]\n"
    "\n"
    "Reads a setup (a form of TVandrelSetup, see vandrel save-setup): its Point,\n"
    "the filters, spectrum, time and scalar analyses and collections linked to\n"
    "it, and an Alarm grading an Indicator. Plays records FirstRecord to\n"
    "LastRecord (0: the last) of its Recording, runs the filters and then the\n"
    "analyses in the form's order, and prints the spectra as `vandrel spectrum`\n"
    "does (Output table, csv or json; Plot an SVG file), the scalar values and\n"
    "the alarm level of each record. With filters, the records before\n"
    "FirstRecord pass through them first, so that they are warm.\n"
    "\n" VANDREL_RECORDING_HELP
    "\n"
    "A damaged recording (a record short of values or unreadable) has its\n"
    "readable records played all the same: a short record plays its values and\n"
    "zeros up to its count, and is named on standard error.\n"
    "\n"
    "exit codes: 0 success, 1 usage, 2 input/output (a setup or recording that\n"
    "cannot be read, also a damaged recording, whose readable records are still\n"
    "shown), 3 a record could not be played, 4 a record graded red\n",
    CheckSetup,
    RunSetup,
};

}  // namespace vandrel::host
