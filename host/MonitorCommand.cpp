// vandrel monitor: play every record of a recording into a measuring point,
// run the scalar analyses on it and grade one of their values with an alarm,
// as a condition-monitoring host does.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Command.h"
#include "OptionValues.h"
#include "RecordingInput.h"
#include "SvgPlot.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"

namespace vandrel::host {

namespace {

// The value graded by the alarm; the order is that of the printed columns.
// The indicators after the crest factor get a column of their own, printed
// only when one of them is graded.
enum TIndicator {
  inMean,
  inStdDev,
  inRms,
  inPeak,
  inCrest,
  inKurtosis,
  inSkewness,
  inBand,
  inEnvelope
};
const char* const kIndicatorNames[] = {"mean",     "std",      "rms",  "peak",    "crest",
                                       "kurtosis", "skewness", "band", "envelope"};
constexpr int kLastIndicator = inEnvelope;

bool Dimensionless(TIndicator Which) {
  return Which == inCrest || Which == inKurtosis || Which == inSkewness;
}

struct TMonitorOptions {
  std::string File;
  TIndicator Indicator = inRms;
  float Warning = 0;
  float Alarm = 0;
  std::string Units = "units";
  std::string Plot;  // SVG file to write, or empty
  // Band RMS (also the velocity of --iso): edges in Hz, integrations, scale.
  float BandLow = 10, BandHigh = 1000;
  int Integrate = 0;
  float Scale = 1;
  // Envelope: the band-pass around the resonance (none: the raw signal) and
  // the defect frequency (0: the strongest line).
  float EnvelopeLow = 0, EnvelopeHigh = 0;
  float FaultFrequency = 0;
  // ISO 10816-3 grading of the band RMS.
  bool Iso = false;
  TMachineGroup Group = mgGroup1;
  TFoundation Foundation = fdRigid;
  // The alarm monitor's settings.
  float Hysteresis = 0, OnDelay = 0, OffDelay = 0;
  bool Latching = false;
  float FlatLimit = 0, ClipLevel = 0;
  int32_t MaxSamples = kDefaultMaxSamples;
};

TIndicator ParseIndicator(const std::string& Value) {
  std::string accepted;
  for (int i = 0; i <= kLastIndicator; ++i) {
    if (Value == kIndicatorNames[i]) return static_cast<TIndicator>(i);
    accepted += std::string(i ? ", " : "") + kIndicatorNames[i];
  }
  throw EUsageError("invalid indicator '" + Value + "' (accepted: " + accepted + ")");
}

// "LO,HI" with 0 <= LO < HI.
void ParseBand(const std::string& Option, const std::string& Value, float& Low, float& High) {
  const std::vector<float> v = ParseFloatList(Option, Value, 2);
  if (v.size() != 2 || !(v[0] >= 0 && v[0] < v[1]))
    throw EUsageError("invalid " + Option + " '" + Value + "' (LOW,HIGH in Hz, 0 <= LOW < HIGH)");
  Low = v[0];
  High = v[1];
}

// "GROUP/FOUNDATION": 1 or 2, rigid or flexible.
void ParseIso(const std::string& Value, TMonitorOptions& o) {
  const size_t slash = Value.find('/');
  const std::string group = Value.substr(0, slash);
  const std::string foundation = slash == std::string::npos ? "" : Value.substr(slash + 1);
  if ((group != "1" && group != "2") || (foundation != "rigid" && foundation != "flexible"))
    throw EUsageError("invalid machine '" + Value +
                      "' for --iso (accepted: 1/rigid, 1/flexible, 2/rigid, 2/flexible)");
  o.Iso = true;
  o.Group = group == "1" ? mgGroup1 : mgGroup2;
  o.Foundation = foundation == "rigid" ? fdRigid : fdFlexible;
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
    } else if (a.Is("--band")) {
      ParseBand("band", a.Value(), o.BandLow, o.BandHigh);
    } else if (a.Is("--integrate")) {
      o.Integrate = ParseIntOption("integration count", a.Value(), 0, 2);
    } else if (a.Is("--scale")) {
      o.Scale = ParseFloatOption("scale", a.Value());
    } else if (a.Is("--envelope-band")) {
      ParseBand("envelope band", a.Value(), o.EnvelopeLow, o.EnvelopeHigh);
    } else if (a.Is("--fault-freq")) {
      o.FaultFrequency = ParseFloatOption("fault frequency", a.Value());
      if (o.FaultFrequency < 0) throw EUsageError("the fault frequency is negative");
    } else if (a.Is("--iso")) {
      ParseIso(a.Value(), o);
    } else if (a.Is("--hysteresis")) {
      o.Hysteresis = ParseFloatOption("hysteresis", a.Value());
      if (o.Hysteresis < 0) throw EUsageError("the hysteresis is negative");
    } else if (a.Is("--on-delay")) {
      o.OnDelay = static_cast<float>(ParseIntOption("on-delay", a.Value(), 0, 1000000));
    } else if (a.Is("--off-delay")) {
      o.OffDelay = static_cast<float>(ParseIntOption("off-delay", a.Value(), 0, 1000000));
    } else if (a.Is("--latching")) {
      o.Latching = true;
    } else if (a.Is("--flat-limit")) {
      o.FlatLimit = ParseFloatOption("flat-line limit", a.Value());
    } else if (a.Is("--clip-level")) {
      o.ClipLevel = ParseFloatOption("clip level", a.Value());
    } else if (ParseMaxSamplesOption(a, o.MaxSamples)) {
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
// chain, the spectral indicators and the alarm monitor.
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
    FKurtosis.SetMeanAnalysis(&FMean);
    FSkewness.SetMeanAnalysis(&FMean);
    FWelch.SetMPoint(&Point);
    FWelch.SetOverlap(50);
    FBand.SetWelchAnalysis(&FWelch);
    FBand.SetLowFrequency(o.BandLow);
    FBand.SetHighFrequency(o.BandHigh);
    FBand.SetIntegration(static_cast<TIntegration>(o.Integrate));
    FBand.SetIntegrationScale(o.Scale);
    FBand.SetCutOffFrequency(o.BandLow / 2);
    // The standard's band, whatever --band says.
    FVelocity.SetWelchAnalysis(&FWelch);
    FVelocity.SetLowFrequency(10);
    FVelocity.SetHighFrequency(1000);
    FVelocity.SetIntegration(static_cast<TIntegration>(o.Integrate));
    FVelocity.SetIntegrationScale(o.Scale);
    FVelocity.SetCutOffFrequency(5);
    FSeverity.SetVelocityAnalysis(&FVelocity);
    FSeverity.SetMachineGroup(o.Group);
    FSeverity.SetFoundation(o.Foundation);
    FEnvelope.SetMPoint(&Point);
    FEnvelope.SetBandLow(o.EnvelopeLow);
    FEnvelope.SetBandHigh(o.EnvelopeHigh);
    FEnvelope.SetFaultFrequency(o.FaultFrequency);
    FAlarm.SetMPoint(&Point);
    FAlarm.SetWarning(o.Warning);
    FAlarm.SetAlarm(o.Alarm);
    FAlarm.SetHysteresis(o.Hysteresis);
    FAlarm.SetOnDelay(o.OnDelay);
    FAlarm.SetOffDelay(o.OffDelay);
    FAlarm.SetLatching(o.Latching);
    FAlarm.SetFlatLineLimit(o.FlatLimit);
    FAlarm.SetClipLevel(o.ClipLevel);
    FSpectral = o.Iso || o.Indicator == inBand;
    FDemodulate = o.Indicator == inEnvelope;
  }

  // Runs the chain in the order its links need: extremes and mean first,
  // the crest factor last, the spectrum before the bands read it.
  void Analyze(const TTimePoint& Point) {
    TAnalysis* const chain[] = {&FExtremes, &FMean,  &FStdDev,   &FRms,
                                &FPeak,     &FCrest, &FKurtosis, &FSkewness};
    for (TAnalysis* a : chain) a->AnalyzeData();
    if (FSpectral) {
      // Segments of up to 1024 samples, half overlapping: a record of 2048
      // samples averages three.
      int32_t segment = 2;
      while (segment * 2 <= Point.Length() && segment < 1024) segment *= 2;
      // Setting the length raises Dirty; only a run that took place lowers
      // it, and a record too short for one must not show the last record's
      // bands.
      FWelch.SetSegmentLength(segment);
      FWelch.AnalyzeData();
      FSpectrumValid = !FWelch.Dirty();
      FBand.AnalyzeData();
      FVelocity.AnalyzeData();
      FSeverity.AnalyzeData();
    }
    if (FDemodulate) {
      // Re-setting a setting raises Dirty, so that a record the envelope
      // cannot analyse shows up as such instead of the last record's line.
      FEnvelope.SetFaultFrequency(FEnvelope.FaultFrequency());
      FEnvelope.AnalyzeData();
      FEnvelopeValid = !FEnvelope.Dirty();
    }
  }
  // NaN for a spectral indicator the record is too short for.
  float Value(TIndicator Which) const {
    const float none = std::numeric_limits<float>::quiet_NaN();
    if (Which == inEnvelope) return FEnvelopeValid ? FEnvelope.Value() : none;
    if (Which == inBand && !FSpectrumValid) return none;
    const TSValueAnalysis* values[] = {&FMean,  &FStdDev,   &FRms,      &FPeak,
                                       &FCrest, &FKurtosis, &FSkewness, &FBand};
    return values[Which]->Value();
  }
  float Velocity() const {
    return FSpectrumValid ? FSeverity.Value() : std::numeric_limits<float>::quiet_NaN();
  }
  TSeverityZone Zone() const { return FSpectrumValid ? FSeverity.Zone() : szUnknown; }
  std::string SpectrumFacts() const { return FWelch.Describe().ToString(); }
  // The level shown, or the sensor fault (msSensorFault) that kept the
  // record from being graded.
  TMonitorState Grade(float Value) {
    FAlarm.Evaluate(Value);
    return FAlarm.State();
  }
  TSensorFault Fault() const { return FAlarm.Fault(); }

 private:
  TTimeAnalysis FExtremes{nullptr};
  TMeanAnalysis FMean{nullptr};
  TStdDevAnalysis FStdDev{nullptr};
  TRMSAnalysis FRms{nullptr};
  TPEAKAnalysis FPeak{nullptr};
  TCRESTAnalysis FCrest{nullptr};
  TKurtosisAnalysis FKurtosis{nullptr};
  TSkewnessAnalysis FSkewness{nullptr};
  TWelchAnalysis FWelch{nullptr};
  TBandAnalysis FBand{nullptr};
  TBandAnalysis FVelocity{nullptr};
  TSeverityAnalysis FSeverity{nullptr};
  TEnvelopeAnalysis FEnvelope{nullptr};
  TAlarmMonitor FAlarm{nullptr};
  bool FSpectral = false;
  bool FDemodulate = false;
  bool FSpectrumValid = false;
  bool FEnvelopeValid = false;
};

void CheckMonitor(const std::vector<std::string>& Args) {
  RecordingExtension(ParseOptions(Args).File);
}

int RunMonitor(const std::vector<std::string>& Args) {
  const TMonitorOptions o = ParseOptions(Args);
  // Each record is played at its own length into a time point: padded to a
  // power of two, as the reader alone plays it, its zeros would enter every
  // value.
  TTimePoint point(nullptr);
  point.SetSensorUnits(o.Units);
  TRecordSession input(o.File, "monitor", point, o.MaxSamples);
  TChannelMonitor monitor(point, o);
  const int count = input.RecordCount();

  const char* indicator = kIndicatorNames[o.Indicator];
  const std::string unit = Dimensionless(o.Indicator) ? "" : " " + o.Units;
  // The new indicators and the severity add columns; without them the table
  // is the one readers of earlier output know.
  const bool ownColumn = o.Indicator > inCrest;
  std::printf("# %s: %d records, indicator %s, warning %g%s, alarm %g%s\n", o.File.c_str(), count,
              indicator, o.Warning, unit.c_str(), o.Alarm, unit.c_str());
  if (o.Iso)
    std::printf("# ISO 10816-3 group %d, %s foundation: velocity RMS 10-1000 Hz in %s\n",
                o.Group == mgGroup1 ? 1 : 2, o.Foundation == fdRigid ? "rigid" : "flexible",
                o.Units.c_str());
  std::printf("%6s %9s %9s %12s %12s %12s %12s %12s", "record", "samples", "span_s", "mean", "std",
              "rms", "peak", "crest");
  if (ownColumn) std::printf(" %12s", indicator);
  if (o.Iso) std::printf(" %12s %4s", "v_rms", "zone");
  std::printf("  %s\n", "level");

  input.SetRange(1, count);
  TPlotSeries graded;
  graded.Label = indicator;
  int failed = 0;
  int levels[3] = {0, 0, 0};
  int worstRecord = 0;
  float worstValue = 0;
  TAlarmLevel worstLevel = alGreen;
  for (int k = 1; k <= count; ++k) {
    if (!input.Play(k)) continue;
    monitor.Analyze(point);
    const float value = monitor.Value(o.Indicator);
    std::printf("%6d %9d %9g", k, point.Length(), point.SampleTime());
    for (int i = 0; i <= inCrest; ++i)
      std::printf(" %12.6g", monitor.Value(static_cast<TIndicator>(i)));
    if (ownColumn) std::printf(" %12.6g", value);
    if (o.Iso) {
      const TSeverityZone zone = monitor.Zone();
      std::printf(" %12.6g %4s", monitor.Velocity(),
                  zone == szUnknown ? "-" : SeverityZoneNames()[zone].substr(2).c_str());
    }
    // A value that is no number would grade green: it is reported instead.
    if (!std::isfinite(value)) {
      std::printf("  -\n");
      input.BreakProgress();
      std::fprintf(stderr,
                   "vandrel monitor: record %d: the %s is not a finite number, not graded\n", k,
                   indicator);
      ++failed;
      continue;
    }
    const TMonitorState state = monitor.Grade(value);
    if (state == msSensorFault) {
      // A dead, saturated or broken sensor is no green machine.
      static const char* const kFaults[] = {"none", "not a number", "missing data", "flat line",
                                            "clipped"};
      const char* fault = kFaults[monitor.Fault()];
      std::printf("  fault\n");
      input.BreakProgress();
      std::fprintf(stderr, "vandrel monitor: record %d: sensor fault (%s), not graded\n", k, fault);
      ++failed;
      continue;
    }
    const TAlarmLevel level = static_cast<TAlarmLevel>(state);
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
  input.BreakProgress();

  if (worstRecord == 0) {
    std::printf("# no record graded\n");
  } else {
    // The record with the highest indicator is the one with the worst level.
    std::printf("# worst: %s in record %d (%s %g%s); %d green, %d yellow, %d red",
                LevelName(worstLevel).c_str(), worstRecord, indicator, worstValue, unit.c_str(),
                levels[alGreen], levels[alYellow], levels[alRed]);
    if (failed + input.Skipped() > 0) std::printf(", %d not graded", failed + input.Skipped());
    std::printf("\n");
  }
  if (o.Iso || o.Indicator == inBand)
    std::printf("# band spectrum of the last record: %s\n", monitor.SpectrumFacts().c_str());
  if (!o.Plot.empty()) {
    TPlot plot;
    plot.Title = "Monitor of " + o.File;
    plot.Subtitle = std::string(indicator) + " by record; warning " + Number(o.Warning) +
                    ", alarm " + Number(o.Alarm) + unit;
    plot.XLabel = "record";
    plot.YLabel = std::string(indicator) + (Dimensionless(o.Indicator) ? "" : " (" + o.Units + ")");
    plot.Markers = true;
    plot.IntegerX = true;
    const double inf = std::numeric_limits<double>::infinity();
    plot.Bands = {{-inf, o.Warning, "#009E73", "green"},
                  {o.Warning, o.Alarm, "#E69F00", "yellow"},
                  {o.Alarm, inf, "#D55E00", "red"}};
    plot.Series.push_back(std::move(graded));
    WritePlotSvg(plot, o.Plot);
  }
  return input.ExitCode(levels[alRed] > 0 ? exAlarm : failed > 0 ? exProcessing : exSuccess);
}

}  // namespace

extern const TCommand MonitorCommand = {
    "monitor",
    "grade every record of a recording by a scalar, band or envelope indicator",
    "usage: vandrel monitor FILE --warning W --alarm A [options]\n"
    "\n"
    "Plays every record of a recording into a measuring point, computes its mean,\n"
    "standard deviation, RMS, peak and crest factor, and grades one of them, the\n"
    "indicator, against two thresholds: green below the warning threshold, yellow\n"
    "from it, red from the alarm threshold on. One line per record, then the worst\n"
    "record.\n"
    "\n"
    "  FILE              a .sgl, .bin or .dat recording\n"
    "  --indicator NAME  rms (default), peak, crest, mean, std, kurtosis (excess),\n"
    "                    skewness, band (band RMS), envelope (envelope line)\n"
    "  --warning W       warning threshold, in the indicator's unit\n"
    "  --alarm A         alarm threshold, not below W\n"
    "  --units TEXT      the sensor's unit (default units)\n"
    "  --plot FILE.svg   also draw the indicator by record over the green, yellow\n"
    "                    and red bands of the thresholds\n"
    "\n"
    "Spectral indicators (Welch spectrum, Hanning, segments of up to 1024\n"
    "samples with half overlap):\n"
    "  --band LO,HI      band of the band RMS in Hz (default 10,1000)\n"
    "  --integrate N     integrate the spectrum N times first (0 default; 1:\n"
    "                    acceleration to velocity, 2: to displacement)\n"
    "  --scale S         multiply the integrated signal by S (1000: m to mm)\n"
    "  --iso G/F         also grade the velocity RMS 10-1000 Hz (in the sensor's\n"
    "                    unit after --integrate and --scale, mm/s) into ISO\n"
    "                    10816-3 zones A-D: G 1 or 2, F rigid or flexible\n"
    "  --envelope-band LO,HI  band-pass before the envelope (default: none)\n"
    "  --fault-freq F    the envelope line at F Hz (default: the strongest)\n"
    "\n"
    "Alarm monitor:\n"
    "  --hysteresis H    a level falls only at its threshold minus H\n"
    "  --on-delay N      a higher level needs N records in a row (0 default)\n"
    "  --off-delay N     a lower level needs N records in a row (0 default)\n"
    "  --latching        the highest level stays until the end of the run\n"
    "  --flat-limit X    a record whose peak-to-peak is at most X is a sensor\n"
    "                    fault (default 0: a constant record)\n"
    "  --clip-level X    three samples at |X| or beyond are a sensor fault\n"
    "\n" VANDREL_MAX_SAMPLES_HELP
    "\n"
    "Each record is played at its own length. The peak is the larger excursion\n"
    "of the signal from its mean; the crest factor is the peak divided by the\n"
    "standard deviation.\n"
    "\n"
    "A damaged recording (a record short of values or unreadable) has its\n"
    "readable records graded all the same: a short record plays its values and\n"
    "zeros up to its count, and is named on standard error.\n"
    "\n"
    "exit codes: 0 no record red, 4 at least one record red (also when others\n"
    "were skipped), 3 a record could not be played or graded, 1 usage,\n"
    "2 input/output (also a damaged recording, whose readable records are\n"
    "still graded)\n",
    CheckMonitor,
    RunMonitor,
};

}  // namespace vandrel::host
