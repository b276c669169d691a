// vandrel monitor: play every record of a recording into a measuring point,
// run the scalar analyses on it and grade one of their values with an alarm,
// as a condition-monitoring host does.

#include <algorithm>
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
  // The options as typed, for messages that name them ("--band 150,3000").
  std::string BandTyped, EnvelopeBandTyped, FaultTyped, IsoTyped;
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
  bool UnitsGiven = false;
  TRecordingOptions Recording;
};

std::string Number(double Value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", Value);
  return text;
}

// The sensor units the monitor knows, as lengths per second to a power:
// what integrating and scaling make of them can then be named.
struct TLengthUnit {
  const char* Name;
  double Metres;
};
constexpr TLengthUnit kLengthUnits[] = {{"m", 1},       {"mm", 1e-3},    {"um", 1e-6},
                                        {"µm", 1e-6},   {"μm", 1e-6},    {"nm", 1e-9},
                                        {"in", 0.0254}, {"mil", 2.54e-5}};
// The names given to results, metric first.
constexpr TLengthUnit kResultUnits[] = {{"m", 1},     {"mm", 1e-3},   {"um", 1e-6},
                                        {"nm", 1e-9}, {"in", 0.0254}, {"mil", 2.54e-5}};
constexpr double kStandardGravity = 9.80665;  // m/s^2 in 1 g

// A known unit: Metres per second to the power Seconds (2 acceleration, 1
// velocity, 0 displacement).
struct TKnownUnit {
  bool Known = false;
  double Metres = 0;
  int Seconds = 0;
};

TKnownUnit KnownUnit(const std::string& Unit) {
  if (Unit == "g") return {true, kStandardGravity, 2};
  if (Unit == "ips") return {true, 0.0254, 1};
  const size_t slash = Unit.find('/');
  const std::string length = Unit.substr(0, slash);
  const std::string time = slash == std::string::npos ? "" : Unit.substr(slash + 1);
  int seconds = -1;
  if (slash == std::string::npos) seconds = 0;
  if (time == "s") seconds = 1;
  if (time == "s^2" || time == "s²" || time == "s2" || time == "s/s") seconds = 2;
  if (seconds < 0) return {};
  for (const TLengthUnit& u : kLengthUnits)
    if (length == u.Name) return {true, u.Metres, seconds};
  return {};
}

// Base times Factor, written so that "warning 1 m/s*0.5" cannot read as two
// numbers.
std::string ScaledUnit(const std::string& Base, double Factor) {
  if (Factor == 1) return Base;
  return Factor > 1 ? Base + "*" + Number(Factor) : Base + "/" + Number(1 / Factor);
}

std::string UnitName(double Metres, int Seconds) {
  const char* const per[] = {"", "/s", "/s^2"};
  for (const TLengthUnit& u : kResultUnits)
    if (std::fabs(Metres / u.Metres - 1) < 1e-6) return std::string(u.Name) + per[Seconds];
  return ScaledUnit(std::string("m") + per[Seconds], Metres);
}

const char* const kQuantities[] = {"displacement", "velocity", "acceleration"};

// What the band RMS measures once --integrate and --scale have acted on the
// sensor's signal, and in which unit.
struct TBandUnit {
  std::string Quantity;  // empty when the sensor's unit is not one of the known ones
  std::string Unit;
  std::string Derivation;  // "from m/s^2, integrated once, scale 1000", or empty
};

TBandUnit BandUnit(const TMonitorOptions& o) {
  TBandUnit b;
  const TKnownUnit sensor = KnownUnit(o.Units);
  if (o.Integrate > 0 || o.Scale != 1) {
    b.Derivation = "from " + o.Units;
    if (o.Integrate > 0)
      b.Derivation += o.Integrate == 1 ? ", integrated once" : ", integrated twice";
    if (o.Scale != 1) b.Derivation += ", scale " + Number(o.Scale);
  }
  if (!sensor.Known) {
    // Each integration multiplies the unit by a second; the scale divides it.
    b.Unit = ScaledUnit(o.Units + (o.Integrate == 1   ? "*s"
                                   : o.Integrate == 2 ? "*s^2"
                                                      : ""),
                        1 / static_cast<double>(o.Scale));
    return b;
  }
  const int seconds = sensor.Seconds - o.Integrate;
  if (seconds < 0)
    throw EUsageError("--integrate " + std::to_string(o.Integrate) + " of a " +
                      kQuantities[sensor.Seconds] + " in " + o.Units +
                      " gives no vibration quantity (once turns acceleration into velocity, "
                      "velocity into displacement)");
  b.Quantity = kQuantities[seconds];
  b.Unit = o.Integrate == 0 && o.Scale == 1 ? o.Units : UnitName(sensor.Metres / o.Scale, seconds);
  return b;
}

// The severity zones of ISO 10816-3 are bounds of a velocity RMS in mm/s:
// a band RMS in anything else would be graded against the wrong numbers.
void CheckIsoUnit(const TMonitorOptions& o, const TBandUnit& Band) {
  if (Band.Quantity == "velocity" && Band.Unit == "mm/s") return;
  const std::string iso = "--iso " + o.IsoTyped;
  if (Band.Quantity.empty())
    throw EUsageError(iso + " grades a velocity RMS in mm/s, but the sensor's unit '" + o.Units +
                      "' is not one the monitor can convert (give --units: m/s^2, g, m/s, mm/s, "
                      "in/s, ...)");
  const TKnownUnit sensor = KnownUnit(o.Units);
  std::string hint;
  if (sensor.Seconds >= 1)
    hint = " (--integrate " + std::to_string(sensor.Seconds - 1) + " --scale " +
           Number(sensor.Metres / 1e-3) + " gives mm/s)";
  throw EUsageError(
      iso + " grades a velocity RMS in mm/s, but with --units " + o.Units + ", --integrate " +
      std::to_string(o.Integrate) + " and --scale " + Number(o.Scale) + " the band RMS is " +
      (Band.Quantity == "acceleration" ? "an " : "a ") + Band.Quantity + " in " + Band.Unit + hint);
}

TIndicator ParseIndicator(const std::string& Value) {
  const std::string lower = LowerCase(Value);
  std::string accepted;
  for (int i = 0; i <= kLastIndicator; ++i) {
    if (lower == kIndicatorNames[i]) return static_cast<TIndicator>(i);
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
  const std::string lower = LowerCase(Value);
  const size_t slash = lower.find('/');
  const std::string group = lower.substr(0, slash);
  const std::string foundation = slash == std::string::npos ? "" : lower.substr(slash + 1);
  if ((group != "1" && group != "2") || (foundation != "rigid" && foundation != "flexible"))
    throw EUsageError("invalid machine '" + Value +
                      "' for --iso (accepted: 1/rigid, 1/flexible, 2/rigid, 2/flexible)");
  o.Iso = true;
  o.Group = group == "1" ? mgGroup1 : mgGroup2;
  o.Foundation = foundation == "rigid" ? fdRigid : fdFlexible;
}

// Refuses a band or ISO grading that the sensor's unit cannot give.
void CheckBandUnit(const TMonitorOptions& o) {
  if (o.Indicator == inBand || o.Iso) {
    const TBandUnit band = BandUnit(o);
    if (o.Iso) CheckIsoUnit(o, band);
  }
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
      o.UnitsGiven = true;
    } else if (a.Is("--plot")) {
      o.Plot = a.Value();
      CheckPlotName(o.Plot);
    } else if (a.Is("--band")) {
      o.BandTyped = a.Value();
      ParseBand("band", o.BandTyped, o.BandLow, o.BandHigh);
    } else if (a.Is("--integrate")) {
      o.Integrate = ParseIntOption("integration count", a.Value(), 0, 2);
    } else if (a.Is("--scale")) {
      const std::string typed = a.Value();
      o.Scale = ParseFloatOption("scale", typed);
      // A negative or zero scale would turn every band into a quiet one.
      if (!(o.Scale > 0)) throw EUsageError("invalid scale '" + typed + "' (a number above 0)");
    } else if (a.Is("--envelope-band")) {
      o.EnvelopeBandTyped = a.Value();
      ParseBand("envelope band", o.EnvelopeBandTyped, o.EnvelopeLow, o.EnvelopeHigh);
      // From 0 the band would be no band-pass, and the envelope that of the
      // raw signal.
      if (!(o.EnvelopeLow > 0))
        throw EUsageError("invalid envelope band '" + o.EnvelopeBandTyped +
                          "' (LOW,HIGH in Hz, 0 < LOW < HIGH)");
    } else if (a.Is("--fault-freq")) {
      o.FaultTyped = a.Value();
      o.FaultFrequency = ParseFloatOption("fault frequency", o.FaultTyped);
      if (o.FaultFrequency < 0) throw EUsageError("the fault frequency is negative");
    } else if (a.Is("--iso")) {
      o.IsoTyped = a.Value();
      ParseIso(o.IsoTyped, o);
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
    } else if (ParseRecordingOption(a, o.Recording)) {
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
  // Without --units the recording's own unit decides, when it is played.
  if (o.UnitsGiven) CheckBandUnit(o);
  return o;
}

// alYellow is "yellow", as `vandrel run` names it.
std::string LevelName(TAlarmLevel Level) {
  return EnumOptionName(AlarmLevelNames()[Level]);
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

// The frequencies the options name must lie within the record: above its
// Nyquist frequency a band holds no line, a fault frequency has none, and
// the record would be graded on nothing. Answers the message, or nothing.
std::string FrequencyMisfit(const TMonitorOptions& o, const TTimePoint& Point, int Record) {
  if (!(Point.SampleTime() > 0) || Point.Length() <= 0) return "";
  const double nyquist = Point.Length() / static_cast<double>(Point.SampleTime()) / 2;
  const std::string where = " the Nyquist frequency of record " + std::to_string(Record) + " (" +
                            Number(nyquist) + " Hz)";
  if ((o.Indicator == inBand || !o.BandTyped.empty()) && o.BandHigh > nyquist)
    return (o.BandTyped.empty() ? std::string("the default band 10,1000 of --band")
                                : "--band " + o.BandTyped) +
           ": " + Number(o.BandHigh) + " Hz lies above" + where;
  if (o.Iso && 1000 > nyquist)
    return "--iso " + o.IsoTyped + ": the velocity band 10-1000 Hz reaches above" + where;
  if (!o.EnvelopeBandTyped.empty() && o.EnvelopeHigh >= nyquist)
    return "--envelope-band " + o.EnvelopeBandTyped + ": " + Number(o.EnvelopeHigh) +
           " Hz does not lie below" + where;
  if (!o.FaultTyped.empty() && o.FaultFrequency >= nyquist)
    return "--fault-freq " + o.FaultTyped + ": " + Number(o.FaultFrequency) +
           " Hz does not lie below" + where;
  return "";
}

bool FiniteSamples(const TTimePoint& Point) {
  const TTImeSignal& signal = *Point.TimeSignal();
  const int32_t n = std::max(0, std::min(Point.Length(), signal.Length()));
  for (int32_t i = 0; i < n; ++i)
    if (!std::isfinite(signal.Data()[i])) return false;
  return true;
}

// What each printed value is and in which unit.
std::string UnitsLine(const TMonitorOptions& o, const TBandUnit& Band) {
  std::string s = "# units: mean, std, rms, peak in " + o.Units + "; crest dimensionless";
  if (o.Indicator == inKurtosis || o.Indicator == inSkewness)
    s += std::string("; ") + kIndicatorNames[o.Indicator] + " dimensionless";
  if (o.Indicator == inBand) {
    s += "; band: " + (Band.Quantity.empty() ? std::string("") : Band.Quantity + " ") + "RMS " +
         Number(o.BandLow) + "-" + Number(o.BandHigh) + " Hz in " + Band.Unit;
    if (!Band.Derivation.empty()) s += " (" + Band.Derivation + ")";
  }
  if (o.Indicator == inEnvelope)
    s += "; envelope: peak amplitude of the envelope line in " + o.Units;
  if (o.Iso) s += "; v_rms: velocity RMS 10-1000 Hz in mm/s";
  return s;
}

const char* FaultName(TSensorFault Fault) {
  static const char* const kFaults[] = {"none", "NaN or infinite samples", "missing data",
                                        "flat line", "clipped"};
  return Fault >= sfNone && Fault <= sfClipped ? kFaults[Fault] : "unknown";
}

void CheckMonitor(const std::vector<std::string>& Args) {
  RecordingExtension(ParseOptions(Args).File);
}

// The indicator's unit: the band RMS is in the unit that integrating and
// scaling give; the other indicators keep the sensor's; ratios have none.
std::string IndicatorUnit(const TMonitorOptions& o, const TBandUnit& Band) {
  if (Dimensionless(o.Indicator)) return "";
  return o.Indicator == inBand ? Band.Unit : o.Units;
}

// The lines above the table and its column heads. The new indicators and the
// severity add columns; without them the table is the one readers of earlier
// output know.
void PrintTableHead(const TMonitorOptions& o, const TBandUnit& Band, int Count,
                    const std::string& Unit) {
  const char* indicator = kIndicatorNames[o.Indicator];
  std::printf("# %s: %d records, indicator %s, warning %g%s, alarm %g%s\n", o.File.c_str(), Count,
              indicator, o.Warning, Unit.c_str(), o.Alarm, Unit.c_str());
  std::printf("%s\n", UnitsLine(o, Band).c_str());
  if (o.Iso) {
    std::printf("# ISO 10816-3 group %d, %s foundation: velocity RMS 10-1000 Hz in mm/s",
                o.Group == mgGroup1 ? 1 : 2, o.Foundation == fdRigid ? "rigid" : "flexible");
    if (!Band.Derivation.empty()) std::printf(" (%s)", Band.Derivation.c_str());
    std::printf("\n");
  }
  std::printf("%6s %9s %9s %12s %12s %12s %12s %12s", "record", "samples", "span_s", "mean", "std",
              "rms", "peak", "crest");
  if (o.Indicator > inCrest) std::printf(" %12s", indicator);
  if (o.Iso) std::printf(" %12s %4s", "v_rms", "zone");
  std::printf("  %s\n", "level");
}

// A record's values, without its level. Of samples that are no numbers, no
// value means anything (the mean and the deviation would even read 0): none
// is shown; after an overflow only the RMS is.
void PrintRecordValues(const TMonitorOptions& o, TChannelMonitor& Monitor, const TTimePoint& Point,
                       int K, bool FiniteSamples, bool Overflow) {
  std::printf("%6d %9d %9g", K, Point.Length(), Point.SampleTime());
  auto show = [FiniteSamples](float Value, bool Valid) {
    if (FiniteSamples && Valid)
      std::printf(" %12.6g", Value);
    else
      std::printf(" %12s", "-");
  };
  for (int i = 0; i <= inCrest; ++i)
    show(Monitor.Value(static_cast<TIndicator>(i)), i == inRms || !Overflow);
  if (o.Indicator > inCrest) show(Monitor.Value(o.Indicator), !Overflow);
  if (o.Iso) {
    const TSeverityZone zone = Monitor.Zone();
    show(Monitor.Velocity(), !Overflow);
    std::printf(" %4s", zone == szUnknown || !FiniteSamples || Overflow
                            ? "-"
                            : SeverityZoneNames()[zone].substr(2).c_str());
  }
}

// What the records were graded, and the worst of them.
struct TGrades {
  int Failed = 0;  // not graded: the computation failed
  int Faults = 0;  // not graded: the sensor failed
  int FirstFault = 0;
  TSensorFault FirstFaultKind = sfNone;
  int Levels[3] = {0, 0, 0};
  int WorstRecord = 0;
  float WorstValue = 0;
  TAlarmLevel WorstLevel = alGreen;

  void Fault(int K, TSensorFault Kind) {
    if (Faults++ == 0) {
      FirstFault = K;
      FirstFaultKind = Kind;
    }
  }
  void Grade(int K, float Value, TAlarmLevel Level) {
    ++Levels[Level];
    // The record with the highest indicator is the one with the worst level.
    if (WorstRecord == 0 || Value > WorstValue) {
      WorstRecord = K;
      WorstValue = Value;
      WorstLevel = Level;
    }
  }
  // Red, then a sensor fault (the machine's state unknown), then yellow and
  // green: the order of the exit codes.
  void PrintSummary(const char* Indicator, const std::string& Unit, int Skipped) const {
    std::string counts = std::to_string(Levels[alGreen]) + " green, " +
                         std::to_string(Levels[alYellow]) + " yellow, " +
                         std::to_string(Levels[alRed]) + " red";
    if (Faults > 0)
      counts += ", " + std::to_string(Faults) + (Faults == 1 ? " sensor fault" : " sensor faults");
    const int notGraded = Failed + Skipped;
    if (notGraded > 0) counts += ", " + std::to_string(notGraded) + " not graded";
    if (Faults > 0 && Levels[alRed] == 0) {
      std::printf("# worst: fault in record %d (%s); %s\n", FirstFault, FaultName(FirstFaultKind),
                  counts.c_str());
    } else if (WorstRecord == 0) {
      std::printf("# no record graded\n");
    } else {
      std::printf("# worst: %s in record %d (%s %g%s); %s\n", LevelName(WorstLevel).c_str(),
                  WorstRecord, Indicator, WorstValue, Unit.c_str(), counts.c_str());
    }
  }
  int ExitCode() const {
    return Levels[alRed] > 0 ? exAlarm : Failed > 0 || Faults > 0 ? exProcessing : exSuccess;
  }
};

void WriteMonitorPlot(const TMonitorOptions& o, const std::string& IndicatorUnit,
                      const std::string& Unit, TPlotSeries Graded) {
  const char* indicator = kIndicatorNames[o.Indicator];
  TPlot plot;
  plot.Title = "Monitor of " + o.File;
  plot.Subtitle = std::string(indicator) + " by record; warning " + Number(o.Warning) + ", alarm " +
                  Number(o.Alarm) + Unit;
  plot.XLabel = "record";
  plot.YLabel = std::string(indicator) + (IndicatorUnit.empty() ? "" : " (" + IndicatorUnit + ")");
  plot.Markers = true;
  plot.IntegerX = true;
  const double inf = std::numeric_limits<double>::infinity();
  plot.Bands = {{-inf, o.Warning, "#009E73", LevelName(alGreen)},
                {o.Warning, o.Alarm, "#E69F00", LevelName(alYellow)},
                {o.Alarm, inf, "#D55E00", LevelName(alRed)}};
  plot.Series.push_back(std::move(Graded));
  WritePlotSvg(plot, o.Plot);
}

int RunChannel(const TMonitorOptions& Options, const TRecordingSource& Source, int Channel) {
  TMonitorOptions o = Options;
  o.Units = ChannelUnits(Source, Channel, o.UnitsGiven ? o.Units : "", "units");
  CheckBandUnit(o);
  o.File = Source.Describe(Channel);  // as the output names it
  // Each record is played at its own length into a time point: padded to a
  // power of two, as the reader alone plays it, its zeros would enter every
  // value.
  TTimePoint point(nullptr);
  point.SetSensorUnits(o.Units);
  TRecordSession input(Source, Channel, "monitor", point);
  TChannelMonitor monitor(point, o);
  const int count = input.RecordCount();

  const char* indicator = kIndicatorNames[o.Indicator];
  const bool banded = o.Indicator == inBand || o.Iso;
  const TBandUnit band = banded ? BandUnit(o) : TBandUnit();
  const std::string indicatorUnit = IndicatorUnit(o, band);
  const std::string unit = indicatorUnit.empty() ? "" : " " + indicatorUnit;
  PrintTableHead(o, band, count, unit);

  input.SetRange(1, count);
  TPlotSeries graded;
  graded.Label = indicator;
  TGrades grades;
  for (int k = 1; k <= count; ++k) {
    if (!input.Play(k)) continue;
    const std::string misfit = FrequencyMisfit(o, point, k);
    if (!misfit.empty()) {
      input.BreakProgress();
      throw EUsageError(misfit);
    }
    monitor.Analyze(point);
    const float value = monitor.Value(o.Indicator);
    const bool finiteSamples = FiniteSamples(point);
    // Squares of finite samples beyond single precision (the RMS overflows):
    // the mean and the deviation then read 0, and every value built on them
    // is none either.
    const bool overflow = finiteSamples && !std::isfinite(monitor.Value(inRms));
    PrintRecordValues(o, monitor, point, k, finiteSamples, overflow);
    // A value that is no number would grade green. From finite samples it
    // is the computation's failure (an overflow, a record too short for the
    // indicator); samples that are no numbers are the sensor's, below.
    if (finiteSamples && (overflow || !std::isfinite(value))) {
      std::printf("  -\n");
      input.BreakProgress();
      if (std::isfinite(value))
        std::fprintf(stderr,
                     "vandrel monitor: record %d: the squares of its samples overflow single "
                     "precision, the %s is not graded\n",
                     k, indicator);
      else
        std::fprintf(stderr,
                     "vandrel monitor: record %d: the %s is not a finite number, not graded\n", k,
                     indicator);
      ++grades.Failed;
      continue;
    }
    const TMonitorState state = monitor.Grade(value);
    if (state == msSensorFault) {
      // A dead, saturated or broken sensor is no green machine.
      std::printf("  fault\n");
      input.BreakProgress();
      std::fprintf(stderr, "vandrel monitor: record %d: sensor fault (%s), not graded\n", k,
                   FaultName(monitor.Fault()));
      grades.Fault(k, monitor.Fault());
      continue;
    }
    const TAlarmLevel level = static_cast<TAlarmLevel>(state);
    graded.X.push_back(k);
    graded.Y.push_back(value);
    std::printf("  %s\n", LevelName(level).c_str());
    grades.Grade(k, value, level);
  }
  input.BreakProgress();

  grades.PrintSummary(indicator, unit, input.Skipped());
  if (o.Iso || o.Indicator == inBand)
    std::printf("# band spectrum of the last record: %s\n", monitor.SpectrumFacts().c_str());
  if (!o.Plot.empty()) WriteMonitorPlot(o, indicatorUnit, unit, std::move(graded));
  return input.ExitCode(grades.ExitCode());
}

int RunMonitor(const std::vector<std::string>& Args) {
  const TMonitorOptions o = ParseOptions(Args);
  const TRecordingSource source(o.File, o.Recording, "monitor");
  return ForEachChannel(source, o.Plot.empty() ? nullptr : "a plot",
                        [&](int k) { return RunChannel(o, source, k); });
}

}  // namespace

extern const TCommand MonitorCommand = {
    "monitor",
    "grade every record of a recording by a scalar, band or envelope indicator",
    "usage: vandrel monitor FILE --warning W --alarm A [options]\n"
    "\n"
    "Plays every record of a recording into a measuring point, computes its mean,\n"
    "standard deviation, RMS, peak and crest factor, and grades one of them, the\n"
    "indicator, against two thresholds. One line per record, then the worst\n"
    "record. Option values match in any letter case.\n"
    "\n"
    "  FILE              a .sgl, .bin or .dat recording\n"
    "  --indicator NAME  the value graded (default rms), with its unit:\n"
    "                      mean, std, rms, peak  in the sensor's unit (--units)\n"
    "                      crest, kurtosis (excess: 0 for Gaussian noise),\n"
    "                      skewness              dimensionless\n"
    "                      band                  band RMS, in the unit --integrate\n"
    "                                            and --scale make of the sensor's\n"
    "                      envelope              peak amplitude of an envelope\n"
    "                                            line, in the sensor's unit\n"
    "  --warning W       warning threshold, in the indicator's unit\n"
    "  --alarm A         alarm threshold, in the indicator's unit, not below W\n"
    "  --units TEXT      the sensor's unit (default units); m/s^2, g, m/s, mm/s,\n"
    "                    in/s, m, mm, um, ... are known, so that what --integrate\n"
    "                    and --scale make of them is named in the output\n"
    "  --plot FILE.svg   also draw the indicator by record over the green, yellow\n"
    "                    and red bands of the thresholds\n"
    "\n"
    "Spectral indicators (Welch spectrum, Hanning, segments of up to 1024\n"
    "samples with half overlap); every frequency must lie below the Nyquist\n"
    "frequency of each record (a usage error otherwise):\n"
    "  --band LO,HI      band of the band RMS in Hz (default 10,1000)\n"
    "  --integrate N     integrate the spectrum N times first (0 default; 1:\n"
    "                    acceleration to velocity, velocity to displacement;\n"
    "                    2: acceleration to displacement)\n"
    "  --scale S         multiply the integrated signal by S, above 0 (1000: m/s\n"
    "                    to mm/s); m/s^2 integrated once with scale 1000 is mm/s\n"
    "  --iso G/F         also grade the velocity RMS 10-1000 Hz in mm/s into ISO\n"
    "                    10816-3 zones A-D: G 1 or 2, F rigid or flexible. The\n"
    "                    velocity must come out in mm/s: --units mm/s, or\n"
    "                    --units m/s^2 --integrate 1 --scale 1000, or\n"
    "                    --units g --integrate 1 --scale 9806.65\n"
    "  --envelope-band LO,HI  band-pass before the envelope, 0 < LO < HI (default:\n"
    "                    none: the envelope of the raw signal)\n"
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
    "\n" VANDREL_RECORDING_HELP
    "\n"
    "Levels, the last column (as the alarm monitor confirms them: with the\n"
    "hysteresis, delays and latch above):\n"
    "  green             the indicator is below W\n"
    "  yellow            the indicator is at W or above, below A\n"
    "  red               the indicator is at A or above\n"
    "  fault             a sensor fault: samples that are no finite numbers (NaN\n"
    "                    or infinity), no samples, a flat line or a clipped\n"
    "                    signal; the record is not graded\n"
    "  -                 the indicator could not be computed (an overflow, a\n"
    "                    record too short for it); the record is not graded\n"
    "\n"
    "Each record is played at its own length. The peak is the larger excursion\n"
    "of the signal from its mean; the crest factor is the peak divided by the\n"
    "standard deviation.\n"
    "\n"
    "A damaged recording (a record short of values or unreadable) has its\n"
    "readable records graded all the same: a short record plays its values and\n"
    "zeros up to its count, and is named on standard error.\n"
    "\n"
    "exit codes: 0 every record graded, none red\n"
    "            4 at least one record red (whatever else happened)\n"
    "            2 no record red, but the recording is damaged (its readable\n"
    "              records are still graded), or another input/output failure\n"
    "            3 no record red, but a record was a sensor fault, could not\n"
    "              be played or could not be graded\n"
    "            1 usage (also a frequency above a record's Nyquist frequency)\n",
    CheckMonitor,
    RunMonitor,
};

}  // namespace vandrel::host
