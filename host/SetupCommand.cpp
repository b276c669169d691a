// vandrel save-setup and vandrel run: keep an analysis as a form, and play
// the recording a form names through the components it holds.
#include <algorithm>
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

namespace vandrel::host {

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

TStoredBand StoredBand(const std::string& Text, const std::string& Name) {
  TStoredBand band;
  std::istringstream in(Text);
  std::string line;
  bool inside = false;
  int depth = 0;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const std::string t = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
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
      if (depth-- == 0) break;
      continue;
    }
    if (depth != 0) continue;
    const size_t eq = t.find(" = ");
    if (eq == std::string::npos) continue;
    const std::string key = t.substr(0, eq), value = t.substr(eq + 3);
    try {
      if (key == "CenterFrequency") band.Centre = std::stof(value);
      if (key == "Bandwidth") band.Bandwidth = std::stof(value);
    } catch (const std::exception&) {
      throw EReadError("the band of filter " + Name + " does not read as a number");
    }
  }
  return band;
}

std::string ReadText(const std::string& File) {
  CheckInputFile(File);
  std::ifstream in(File, std::ios::binary);
  if (!in) throw EInOutError("cannot open " + File + ": no such file");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `save-setup SETUP.form [spectrum] ARGS...`: the form to write and the
// spectrum command line.
struct TSaveSetupArgs {
  std::string Form;
  std::vector<std::string> Command;
};

TSaveSetupArgs ParseSaveSetupArgs(const std::vector<std::string>& Args) {
  std::vector<std::string> rest = Args;
  if (!rest.empty() && rest[0] == "--") rest.erase(rest.begin());
  if (rest.size() < 2) throw EUsageError("give the setup to write and the spectrum command line");
  TSaveSetupArgs s{rest[0], std::vector<std::string>(rest.begin() + 1, rest.end())};
  if (!s.Command.empty() && s.Command[0] == "spectrum") s.Command.erase(s.Command.begin());
  return s;
}

void CheckSaveSetup(const std::vector<std::string>& Args) {
  CheckSpectrumSetup(ParseSaveSetupArgs(Args).Command);
}

int RunSaveSetup(const std::vector<std::string>& Args) {
  const TSaveSetupArgs args = ParseSaveSetupArgs(Args);
  const std::string& form = args.Form;
  RegisterSetupClasses();
  TVandrelSetup setup(nullptr);
  setup.SetName("Setup");
  BuildSpectrumSetup(args.Command, setup, form);
  WriteComponentFile(form, setup);
  std::printf("%s: setup of %s (records %d to %s), re-run with: vandrel run %s\n", form.c_str(),
              setup.Recording().c_str(), setup.FirstRecord(),
              setup.LastRecord() == 0 ? "the last" : std::to_string(setup.LastRecord()).c_str(),
              form.c_str());
  return exSuccess;
}

// A filter of the setup, run as `vandrel spectrum` runs its filter.
TFilterOptions FilterOptionsOf(const TFIRFilterAnalysis& f, const TStoredBand& Band) {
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

// `run SETUP.form [--max-samples N]`: the form to read.
std::string ParseSetupArgs(const std::vector<std::string>& Args, int32_t* MaxSamples = nullptr) {
  TArgs a(Args);
  std::string file;
  int32_t maxSamples = kDefaultMaxSamples;
  while (a.More()) {
    const std::string arg = a.Next();
    if (ParseMaxSamplesOption(a, maxSamples)) continue;
    if (a.IsOption()) throw EUsageError("unknown option '" + arg + "'");
    if (!file.empty()) throw EUsageError("more than one setup");
    file = arg;
  }
  if (file.empty()) throw EUsageError("give a SETUP form");
  if (MaxSamples != nullptr) *MaxSamples = maxSamples;
  return file;
}

void CheckSetup(const std::vector<std::string>& Args) {
  ParseSetupArgs(Args);
}

int RunSetup(const std::vector<std::string>& Args) {
  int32_t maxSamples = 0;
  const std::string file = ParseSetupArgs(Args, &maxSamples);
  const std::string text = ReadText(file);
  RegisterSetupClasses();
  TVandrelSetup setup(nullptr);
  ReadRootComponent(text, setup);

  TMeasuringPoint* point = setup.Point();
  if (point == nullptr) throw EReadError(file + ": the setup names no Point to play into");
  if (setup.Recording().empty()) throw EReadError(file + ": the setup names no Recording");
  std::filesystem::path recording = setup.Recording();
  if (recording.is_relative())
    recording = std::filesystem::absolute(file).parent_path() / recording;
  const std::string source = recording.lexically_normal().string();
  RecordingFormat(source);  // a missing file or another extension stops the run here
  TOutputFormat output = ofTable;
  if (setup.Output() == "csv")
    output = ofCsv;
  else if (setup.Output() == "json")
    output = ofJson;
  else if (setup.Output() != "table")
    throw EReadError(file + ": Output '" + setup.Output() + "' is not table, csv or json");

  // The components linked to the point, in the form's order: filters first,
  // then the analyses; collections run their members themselves.
  std::vector<std::unique_ptr<TRecordFilter>> filters;
  std::vector<std::pair<int64_t, int64_t>> ratios;  // each filter's up and down factors
  std::vector<TAnalysis*> analyses;
  std::vector<TAmpltAnalysis*> spectra;
  std::vector<TSValueAnalysis*> values;
  for (int i = 0; i < setup.ComponentCount(); ++i) {
    TComponent* c = setup.Components(i);
    if (auto* f = dynamic_cast<TFIRFilterAnalysis*>(c)) {
      if (f->MPoint() == point) {
        const TFilterOptions o = FilterOptionsOf(*f, StoredBand(text, f->Name()));
        filters.push_back(std::make_unique<TRecordFilter>(o, *point, "run"));
        ratios.emplace_back(std::max(1, o.Up), std::max(1, o.Down));
      }
    } else if (auto* an = dynamic_cast<TAnalysis*>(c)) {
      analyses.push_back(an);
      if (auto* s = dynamic_cast<TAmpltAnalysis*>(c); s && s->MPoint() == point)
        spectra.push_back(s);
      if (auto* v = dynamic_cast<TSValueAnalysis*>(c)) values.push_back(v);
    }
  }
  if (!spectra.empty() && dynamic_cast<TSpectrumPoint*>(point) == nullptr)
    throw EReadError(file + ": a spectrum analysis needs a TSpectrumPoint");

  TRecordSession session(source, "run", *point, maxSamples);
  const int first = std::max(1, setup.FirstRecord());
  const int last = setup.LastRecord() == 0 ? session.RecordCount() : setup.LastRecord();
  if (last > session.RecordCount() || first > last)
    throw EReadError(file + ": records " + std::to_string(first) + " to " + std::to_string(last) +
                     " are not among the " + std::to_string(session.RecordCount()) +
                     " records of " + source);

  std::vector<std::unique_ptr<TSpectrumWriter>> writers;
  std::vector<TSpectrumSettings> settings;
  for (TAmpltAnalysis* s : spectra) {
    settings.push_back(
        SettingsOf(*s, point->SensorUnits().empty() ? "units" : point->SensorUnits(), source));
    if (spectra.size() > 1) settings.back().Source += " (" + s->Name() + ")";
    writers.push_back(std::make_unique<TSpectrumWriter>(settings.back(), output, setup.Lines()));
    // Shown as `vandrel spectrum` shows it: line 0 the mean, dB by the host.
    ShowWith(*s);
  }
  TPlot plot;
  if (!spectra.empty()) {
    const TSpectrumSettings& s = settings[0];
    plot.Title = (s.PhaseFirst ? "Phase spectrum of " : "Spectrum of ") + source;
    plot.Subtitle = "window " + s.Window + ", " + s.Quantity + " level" +
                    (s.DbReference.empty() ? "" : " in dB re " + s.DbReference) +
                    "; 0 Hz: the mean of the record" +
                    (s.PhaseFirst ? std::string("; ") + kPlottedPhasesNote : "");
    plot.XLabel = "frequency (Hz)";
    plot.Markers = s.PhaseFirst;  // a dot on each line whose phase is shown
    plot.YLabel = s.PhaseFirst ? "phase (degrees, " +
                                     std::string(s.FourQuadrant ? "four-quadrant, -180 to 180)"
                                                                : "arctan(im/re), -90 to 90)")
                               : "level (" + s.LevelUnit + ")";
  }
  int failed = 0, red = 0;
  // The filters run on from record to record: the records before the first
  // shown pass through them first, as `vandrel spectrum --record K` does.
  const int start = TRecordSession::Start(first, !filters.empty());
  session.SetRange(start, last);
  for (int k = start; k <= last; ++k) {
    if (!session.Play(k)) continue;
    const int32_t n = session.PlayedCount();
    // A record holding NaN or infinity is a sensor fault: it is neither
    // filtered nor analysed nor graded.
    const std::string fault = SampleFault(point->TimeSignal()->Data(), n);
    if (!fault.empty() && k >= first) {
      session.BreakProgress();
      std::fprintf(stderr, "vandrel run: record %d: fault: %s\n", k, fault.c_str());
      ++failed;
      if (spectra.empty() && output == ofTable)
        std::printf("# record %d: fault: %s\n", k, fault.c_str());
    }
    // Resampling filters change the record's own count in proportion.
    int64_t samples = n;
    if (fault.empty())
      for (size_t i = 0; i < filters.size(); ++i) {
        filters[i]->Process();
        samples = samples / ratios[i].second * ratios[i].first;
      }
    if (k < first) continue;
    if (fault.empty()) {
      for (TAmpltAnalysis* s : spectra) s->SetRecordLength(static_cast<int32_t>(samples));
      for (TAnalysis* an : analyses) an->AnalyzeData();
    }
    for (size_t i = 0; i < spectra.size(); ++i) {
      TSpectrumRecord r = RecordFacts(*spectra[i]->MPoint(), k, static_cast<int32_t>(samples),
                                      session.PlayedSpan());
      if (!fault.empty()) {
        r.Faulty = true;
        r.Fault = fault;
      }
      TakeSpectrum(*spectra[i], settings[i], r);
      if (r.Faulty && fault.empty()) {
        std::fprintf(stderr, "vandrel run: record %d: fault: %s\n", k, r.Fault.c_str());
        ++failed;
      }
      writers[i]->Write(r);
      if (i == 0 && !setup.Plot().empty()) {
        TPlotSeries series;
        series.Label = "record " + std::to_string(k) + (r.Faulty ? " (fault)" : "");
        const std::vector<double> y = settings[0].PhaseFirst
                                          ? PlottedPhases(r, settings[0].Decibel)
                                          : std::vector<double>(r.Level.begin(), r.Level.end());
        for (size_t j = 0; j < y.size(); ++j) {
          series.X.push_back(j * r.LineSpacing);
          series.Y.push_back(y[j]);
        }
        plot.Series.push_back(std::move(series));
      }
    }
    if (!fault.empty()) continue;
    if (!values.empty() && output == ofTable) {
      std::printf("# record %d:", k);
      for (TSValueAnalysis* v : values) std::printf(" %s %g", v->Name().c_str(), v->Value());
      std::printf("\n");
    }
    if (setup.Indicator() != nullptr && setup.Alarm() != nullptr) {
      TAlarm& alarm = *setup.Alarm();
      alarm.SetValue(setup.Indicator()->Value());
      alarm.CalcAlarms();
      std::string level = AlarmLevelNames()[alarm.AlarmLevel()].substr(2);
      level[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(level[0])));
      if (output == ofTable)
        std::printf("# record %d: %s %g is %s\n", k, setup.Indicator()->Name().c_str(),
                    setup.Indicator()->Value(), level.c_str());
      red += alarm.AlarmLevel() == alRed;
    }
  }
  session.BreakProgress();
  for (auto& w : writers) w->Finish();
  if (!setup.Plot().empty() && !plot.Series.empty()) {
    std::filesystem::path svg = setup.Plot();
    if (svg.is_relative()) svg = std::filesystem::absolute(file).parent_path() / svg;
    WritePlotSvg(plot, svg.string());
  }
  return session.ExitCode(red > 0 ? exAlarm : failed > 0 ? exProcessing : exSuccess);
}

}  // namespace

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

extern const TCommand RunCommand = {
    "run",
    "play the recording a setup names through the components it holds",
    "usage: vandrel run SETUP.form [--max-samples N]\n"
    "\n"
    "Reads a setup (a form of TVandrelSetup, see vandrel save-setup): its Point,\n"
    "the filters, spectrum, time and scalar analyses and collections linked to\n"
    "it, and an Alarm grading an Indicator. Plays records FirstRecord to\n"
    "LastRecord (0: the last) of its Recording, runs the filters and then the\n"
    "analyses in the form's order, and prints the spectra as `vandrel spectrum`\n"
    "does (Output table, csv or json; Plot an SVG file), the scalar values and\n"
    "the alarm level of each record. With filters, the records before\n"
    "FirstRecord pass through them first, so that they are warm.\n"
    "\n" VANDREL_MAX_SAMPLES_HELP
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
