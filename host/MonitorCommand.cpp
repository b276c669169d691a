// vandrel monitor: play every record of a recording into a measuring point,
// run the scalar analyses on it and grade one of their values with an alarm,
// as a condition-monitoring host does.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "Command.h"
#include "OptionValues.h"
#include "RecordingInput.h"
#include "SvgPlot.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"

namespace vandrel::host {

namespace {

// The value graded by the alarm; the order is that of the printed columns.
enum TIndicator { inMean, inStdDev, inRms, inPeak, inCrest };
const char* const kIndicatorNames[] = {"mean", "std", "rms", "peak", "crest"};

struct TMonitorOptions {
  std::string File;
  TIndicator Indicator = inRms;
  float Warning = 0;
  float Alarm = 0;
  std::string Units = "units";
  std::string Plot;  // SVG file to write, or empty
};

TIndicator ParseIndicator(const std::string& Value) {
  std::string accepted;
  for (int i = 0; i <= inCrest; ++i) {
    if (Value == kIndicatorNames[i]) return static_cast<TIndicator>(i);
    accepted += std::string(i ? ", " : "") + kIndicatorNames[i];
  }
  throw EUsageError("invalid indicator '" + Value + "' (accepted: " + accepted + ")");
}

TMonitorOptions ParseOptions(const std::vector<std::string>& Args) {
  TMonitorOptions o;
  bool warningGiven = false, alarmGiven = false;
  TArgs a(Args);
  while (a.More()) {
    const std::string arg = a.Next();
    if (a.Is("--indicator")) {
      o.Indicator = ParseIndicator(a.Value());
    } else if (a.Is("--warning")) {
      o.Warning = ParseFloatOption("warning threshold", a.Value());
      warningGiven = true;
    } else if (a.Is("--alarm")) {
      o.Alarm = ParseFloatOption("alarm threshold", a.Value());
      alarmGiven = true;
    } else if (a.Is("--units")) {
      o.Units = a.Value();
    } else if (a.Is("--plot")) {
      o.Plot = a.Value();
    } else if (a.IsOption()) {
      throw EUsageError("unknown option '" + arg + "'");
    } else if (o.File.empty()) {
      o.File = arg;
    } else {
      throw EUsageError("more than one input file");
    }
  }
  if (o.File.empty()) throw EUsageError("give a recording FILE");
  // Thresholds depend on the machine and the indicator; there is no value
  // that would be safe to assume.
  if (!warningGiven || !alarmGiven) throw EUsageError("give both --warning and --alarm");
  // The alarm would still grade a lower alarm threshold (red from there on,
  // yellow never), but on a command line it is far more likely a slip.
  if (o.Alarm < o.Warning) throw EUsageError("the alarm threshold is below the warning threshold");
  return o;
}

std::string Number(double Value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", Value);
  return text;
}

std::string LevelName(TAlarmLevel Level) {
  std::string s = AlarmLevelNames()[Level].substr(2);  // alYellow -> yellow
  s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// The components a monitoring host wires to a channel's point: the scalar
// chain and the alarm.
class TChannelMonitor {
 public:
  TChannelMonitor(TTimePoint& Point, const TMonitorOptions& o) {
    // The peak analysis reads the extremes that a time analysis stores in the
    // point's signal; scale 1 and no window leave them those of the samples.
    FExtremes.SetMPoint(&Point);
    FMean.SetMPoint(&Point);
    FStdDev.SetMeanAnalysis(&FMean);
    FRms.SetMeanAnalysis(&FMean);
    FPeak.SetMeanAnalysis(&FMean);
    FCrest.SetPeakAnalysis(&FPeak);
    FCrest.SetRMSAnalysis(&FStdDev);
    FAlarm.SetMPoint(&Point);
    FAlarm.SetWarning(o.Warning);
    FAlarm.SetAlarm(o.Alarm);
  }

  // Runs the chain in the order its links need: extremes and mean first,
  // the crest factor last.
  void Analyze() {
    TAnalysis* const chain[] = {&FExtremes, &FMean, &FStdDev, &FRms, &FPeak, &FCrest};
    for (TAnalysis* a : chain) a->AnalyzeData();
  }
  float Value(TIndicator Which) const {
    const TSValueAnalysis* values[] = {&FMean, &FStdDev, &FRms, &FPeak, &FCrest};
    return values[Which]->Value();
  }
  TAlarmLevel Grade(float Value) {
    FAlarm.SetValue(Value);
    FAlarm.CalcAlarms();
    return FAlarm.AlarmLevel();
  }

 private:
  TTimeAnalysis FExtremes{nullptr};
  TMeanAnalysis FMean{nullptr};
  TStdDevAnalysis FStdDev{nullptr};
  TRMSAnalysis FRms{nullptr};
  TPEAKAnalysis FPeak{nullptr};
  TCRESTAnalysis FCrest{nullptr};
  TAlarm FAlarm{nullptr};
};

int RunMonitor(const std::vector<std::string>& Args) {
  const TMonitorOptions o = ParseOptions(Args);
  // Each record is played at its own length: padded to a power of two, as
  // the reader alone plays it, its zeros would enter every value.
  TRecordingInput input(o.File, "monitor");
  TTimePoint& point = input.Point();
  point.SetSensorUnits(o.Units);
  TChannelMonitor monitor(point, o);
  const int count = input.RecordCount();

  const char* indicator = kIndicatorNames[o.Indicator];
  const std::string unit = o.Indicator == inCrest ? "" : " " + o.Units;
  std::printf("# %s: %d records, indicator %s, warning %g%s, alarm %g%s\n", o.File.c_str(), count,
              indicator, o.Warning, unit.c_str(), o.Alarm, unit.c_str());
  std::printf("%6s %9s %9s %12s %12s %12s %12s %12s  %s\n", "record", "samples", "span_s", "mean",
              "std", "rms", "peak", "crest", "level");

  // A progress line is for a person watching, not for a log file.
  const bool progress = count >= 10 && isatty(fileno(stderr)) == 1;
  TPlotSeries graded;
  graded.Label = indicator;
  int failed = 0;
  int levels[3] = {0, 0, 0};
  int worstRecord = 0;
  float worstValue = 0;
  TAlarmLevel worstLevel = alGreen;
  for (int k = 1; k <= count; ++k) {
    if (progress) std::fprintf(stderr, "\rrecord %d of %d", k, count);
    if (!input.Play(k)) {
      if (progress) std::fputc('\n', stderr);
      std::fprintf(stderr, "vandrel monitor: record %d skipped\n", k);
      ++failed;
      continue;
    }
    monitor.Analyze();
    const float value = monitor.Value(o.Indicator);
    std::printf("%6d %9d %9g", k, point.Length(), point.SampleTime());
    for (int i = 0; i <= inCrest; ++i)
      std::printf(" %12.6g", monitor.Value(static_cast<TIndicator>(i)));
    // A value that is no number would grade green: it is reported instead.
    if (!std::isfinite(value)) {
      std::printf("  -\n");
      if (progress) std::fputc('\n', stderr);
      std::fprintf(stderr,
                   "vandrel monitor: record %d: the %s is not a finite number, not graded\n", k,
                   indicator);
      ++failed;
      continue;
    }
    const TAlarmLevel level = monitor.Grade(value);
    graded.X.push_back(k);
    graded.Y.push_back(value);
    std::printf("  %s\n", LevelName(level).c_str());
    ++levels[level];
    if (worstRecord == 0 || value > worstValue) {
      worstRecord = k;
      worstValue = value;
      worstLevel = level;
    }
  }
  if (progress) std::fputc('\n', stderr);

  if (worstRecord == 0) {
    std::printf("# no record graded\n");
  } else {
    // The record with the highest indicator is the one with the worst level.
    std::printf("# worst: %s in record %d (%s %g%s); %d green, %d yellow, %d red",
                LevelName(worstLevel).c_str(), worstRecord, indicator, worstValue, unit.c_str(),
                levels[alGreen], levels[alYellow], levels[alRed]);
    if (failed > 0) std::printf(", %d not graded", failed);
    std::printf("\n");
  }
  if (!o.Plot.empty()) {
    TPlot plot;
    plot.Title = "Monitor of " + o.File;
    plot.Subtitle = std::string(indicator) + " by record; warning " + Number(o.Warning) +
                    ", alarm " + Number(o.Alarm) + unit;
    plot.XLabel = "record";
    plot.YLabel = std::string(indicator) + (o.Indicator == inCrest ? "" : " (" + o.Units + ")");
    plot.Markers = true;
    plot.IntegerX = true;
    const double inf = std::numeric_limits<double>::infinity();
    plot.Bands = {{-inf, o.Warning, "#009E73", "green"},
                  {o.Warning, o.Alarm, "#E69F00", "yellow"},
                  {o.Alarm, inf, "#D55E00", "red"}};
    plot.Series.push_back(std::move(graded));
    WritePlotSvg(plot, o.Plot);
  }
  if (levels[alRed] > 0) return exAlarm;
  return failed > 0 ? exProcessing : exSuccess;
}

}  // namespace

extern const TCommand MonitorCommand = {
    "monitor",
    "grade every record of a recording by mean, deviation, RMS, peak or crest factor",
    "usage: vandrel monitor FILE --warning W --alarm A [options]\n"
    "\n"
    "Plays every record of a recording into a measuring point, computes its mean,\n"
    "standard deviation, RMS, peak and crest factor, and grades one of them, the\n"
    "indicator, against two thresholds: green below the warning threshold, yellow\n"
    "from it, red from the alarm threshold on. One line per record, then the worst\n"
    "record.\n"
    "\n"
    "  FILE              a .sgl, .bin or .dat recording\n"
    "  --indicator NAME  rms (default), peak, crest, mean, std\n"
    "  --warning W       warning threshold, in the indicator's unit\n"
    "  --alarm A         alarm threshold, not below W\n"
    "  --units TEXT      the sensor's unit (default units)\n"
    "  --plot FILE.svg   also draw the indicator by record over the green, yellow\n"
    "                    and red bands of the thresholds\n"
    "\n"
    "Each record is played at its own length. The peak is the larger excursion\n"
    "of the signal from its mean; the crest factor is the peak divided by the\n"
    "standard deviation.\n"
    "\n"
    "exit codes: 0 no record red, 4 at least one record red (also when others\n"
    "were skipped), 3 a record could not be played or graded, 1 usage,\n"
    "2 input/output\n",
    RunMonitor,
};

}  // namespace vandrel::host
