#include "SpectrumOutput.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "OptionValues.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis/SpectrumFacts.h"

namespace vandrel::host {

namespace {

// Numbers for CSV and JSON: enough digits to give the float back.
std::string Number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

std::string JsonNumber(double v) {
  return std::isfinite(v) ? Number(v) : "null";  // JSON has no NaN nor infinity
}

// A CSV field, quoted when it holds a separator, a quote or a line end.
std::string CsvField(const std::string& Text) {
  // Fields without a separator, quote or line end pass through unquoted; otherwise each quote is
  // doubled inside surrounding quotes, so a"b becomes "a""b".
  if (Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
  std::string s = "\"";
  for (char c : Text) s += c == '"' ? std::string("\"\"") : std::string(1, c);
  return s + "\"";
}

// The window's gains over the record's own samples, which it spans; its
// noise bandwidth in lines of the padded transform, which lie closer.
TWindowFacts WindowFactsOver(int WindowCode, const TSpectrumRecord& r) {
  TWindowFacts w = WindowFactsOf(static_cast<TTimeWindow>(WindowCode), r.Samples);
  // The gains come from the window over the unpadded Samples. The bandwidth, counted in lines, is
  // stretched by Padded/Samples because the padded transform's lines lie closer: 1.5 lines over
  // 1000 samples padded to 1024 becomes 1.536 lines. With Samples 0 the bandwidth is left
  // unscaled.
  if (r.Samples > 0) w.NoiseBandwidthLines *= static_cast<double>(r.Padded) / r.Samples;
  return w;
}

}  // namespace

std::string JsonString(const std::string& Text) {
  std::string s = "\"";
  for (char c : Text) {
    switch (c) {
      case '"':
        s += "\\\"";
        break;
      case '\\':
        s += "\\\\";
        break;
      case '\n':
        s += "\\n";
        break;
      case '\r':
        s += "\\r";
        break;
      case '\t':
        s += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          s += b;
        } else {
          s += c;
        }
    }
  }
  return s + "\"";
}

const char* const kDCLineNote =
    "line 0 (0 Hz) is the mean of the record's samples (window-weighted, a constant of c "
    "reads |c|, in power c^2); the term at half the sampling rate is not shown";

std::string PhaseConvention(const TSpectrumSettings& Settings) {
  return Settings.FourQuadrant
             ? "four-quadrant angle in degrees, -180 to 180 (numpy.angle of numpy.fft.rfft)"
             : "arctan(im/re) in degrees, -90 to +90 (x and -x read alike)";
}

TSpectrumSettings SettingsOf(const TAmpltAnalysis& a, const std::string& Unit,
                             const std::string& Source) {
  TSpectrumSettings s;
  s.Source = Source;
  s.Window = EnumOptionName(TimeWindowNames()[a.Window()]);
  s.WindowCode = a.Window();
  const TSpectrumType type = a.SpectrumType();
  // Every type other than atRMS and atPower, atPhase included, reads as peak; atPhase only changes
  // the table's column order through PhaseFirst.
  s.Quantity = type == atRMS ? "rms" : type == atPower ? "power" : "peak";
  s.Scale = a.ScaleFactor();
  s.Unit = Unit;
  s.Averaging = EnumOptionName(AveragingNames()[a.Averaging()]);
  s.PhaseFirst = type == atPhase;
  s.FourQuadrant = a.FourQuadrantPhase();
  if (a.Logarithmic()) {
    s.Decibel = true;
    // LogType ltAbsolute is what selects the strongest line as the dB reference; any other log
    // type refers the levels to 1 unit, squared for power.
    s.DbRelativeToStrongest = a.LogType() == ltAbsolute;
    s.DbReference = s.DbRelativeToStrongest ? "strongest line"
                    : type == atPower       ? "1 (" + Unit + ")^2"
                                            : "1 " + Unit;
    s.DbSpan = a.DBSpan();
    s.LevelUnit = "dB re " + s.DbReference;
  } else if (type == atRMS) {
    s.LevelUnit = Unit + " rms";
  } else if (type == atPower) {
    s.LevelUnit = "(" + Unit + ")^2";
  } else {
    s.LevelUnit = Unit + " peak";
  }
  return s;
}

void ShowWith(TAmpltAnalysis& Analysis) {
  Analysis.SetDCLine(true);
  Analysis.SetLogarithmic(false);
}

// Only the first non-finite sample is reported, numbered from 1: a NaN at index 4 gives "sample 5
// is NaN ...". An empty string means every sample is finite, which includes Count 0.
std::string SampleFault(const float* Data, int32_t Count) {
  for (int32_t j = 0; j < Count; ++j)
    if (!std::isfinite(Data[j]))
      return "sample " + std::to_string(j + 1) + " is " +
             (std::isnan(Data[j]) ? "NaN" : "infinite") +
             " (a sensor fault); the record is not analysed";
  return "";
}

TSpectrumRecord RecordFacts(const TSpectrumPoint& Point, int Record, int32_t Samples, double Span) {
  TSpectrumRecord r;
  r.Record = Record;
  r.Padded = Point.TimeSignal()->Length();
  // A Samples value outside 1..Padded, 0 included, means the whole padded signal.
  r.Samples = Samples > 0 && Samples <= r.Padded ? Samples : r.Padded;
  const double span = Point.SampleTime();
  // An explicit Span wins; otherwise the point's sample time is scaled from the padded length to
  // the own samples. For example, SampleTime 1.024 s, Padded 1024 and Samples 1000 give Span 1.0 s
  // and SampleRate 1000 Hz. LineSpacing is 1/1.024 ≈ 0.977 Hz, since it follows the padded length.
  r.Span = Span > 0 ? Span : span > 0 && r.Padded > 0 ? span * r.Samples / r.Padded : 0;
  r.SampleRate = r.Span > 0 ? r.Samples / r.Span : 0;
  r.LineSpacing = span > 0 ? 1 / span : 0;
  // Only the own samples are checked, not the padding beyond them.
  r.Fault = SampleFault(Point.TimeSignal()->Data(), r.Samples);
  r.Faulty = !r.Fault.empty();
  return r;
}

void TakeSpectrum(const TAmpltAnalysis& Analysis, const TSpectrumSettings& Settings,
                  TSpectrumRecord& r) {
  const TSpectrumPoint* point = Analysis.MPoint();
  // A faulty record, or an analysis without a point, keeps no lines.
  if (r.Faulty || point == nullptr) return;
  const TSpectrum& s = *point->Spectrum();
  r.Level.assign(s.Amplt(), s.Amplt() + s.Length());
  r.Phase.assign(s.Phase(), s.Phase() + s.Length());
  // The check runs on the linear levels, before the dB conversion. It clears both vectors, so a
  // faulty record never carries partial lines.
  for (float v : r.Level)
    if (!std::isfinite(v)) {
      r.Faulty = true;
      r.Fault =
          "the spectrum is not finite: the record's values overflow single precision (a sensor "
          "fault)";
      r.Level.clear();
      r.Phase.clear();
      return;
    }
  if (Settings.Decibel) {
    // The quantity is recovered from the text SettingsOf wrote, so those spellings must stay in
    // step with it.
    const TSpectrumQuantity q = Settings.Quantity == "power" ? sqPower
                                : Settings.Quantity == "rms" ? sqRMS
                                                             : sqPeak;
    LinesToDecibels(q, r.Level.data(), static_cast<int32_t>(r.Level.size()), Settings.DbSpan,
                    Settings.DbRelativeToStrongest);
  }
}

TSpectrumRecord Analyse(TAmpltAnalysis& Analysis, const TSpectrumSettings& Settings, int Record,
                        int32_t Samples, double Span) {
  // Without a point the result is a default record: number 0, no lines and not faulty.
  if (Analysis.MPoint() == nullptr) return {};
  TSpectrumRecord r = RecordFacts(*Analysis.MPoint(), Record, Samples, Span);
  // A sample fault returns before SetRecordLength and AnalyzeData, so the analysis, and any
  // average it keeps, never sees that record.
  if (r.Faulty) return r;
  // The record length is set before each AnalyzeData, so the window covers only this record's own
  // samples.
  Analysis.SetRecordLength(r.Samples);
  Analysis.AnalyzeData();
  TakeSpectrum(Analysis, Settings, r);
  return r;
}

const char* const kPlottedPhasesNote = "phases of the lines within 60 dB of the strongest";

std::vector<double> PlottedPhases(const TSpectrumRecord& r, bool Decibel) {
  double top = 0;
  // In linear mode the top starts at 0, so an empty or all-negative list gives top 0. In dB the
  // true maximum replaces it, since dB levels may all be negative.
  for (float v : r.Level) top = std::max(top, static_cast<double>(v));
  if (Decibel && !r.Level.empty()) top = *std::max_element(r.Level.begin(), r.Level.end());
  std::vector<double> y(r.Phase.size(), std::numeric_limits<double>::quiet_NaN());
  for (size_t k = 0; k < y.size() && k < r.Level.size(); ++k) {
    // In dB a line passes when it lies within 60 dB of the top. In linear mode it must be above
    // zero and at least a thousandth of the top, which is 60 dB for an amplitude: top 2.0 keeps
    // lines from 0.002. Phases beyond Level's length stay NaN.
    const bool solid =
        Decibel ? r.Level[k] >= top - 60 : r.Level[k] > 0 && r.Level[k] >= 1e-3 * top;
    if (solid) y[k] = r.Phase[k];
  }
  return y;
}

std::vector<int> StrongestLines(const std::vector<float>& Level, int Count) {
  const int n = static_cast<int>(Level.size());
  std::vector<int> peaks;
  if (Count <= 0) return peaks;  // a setup may ask for none
  for (int k = 0; k < n; ++k) {
    const bool left = k == 0 || Level[k] > Level[k - 1];
    const bool right = k == n - 1 || Level[k] >= Level[k + 1];
    if (left && right) peaks.push_back(k);
  }
  // The stable sort keeps equal levels in frequency order, so ties go to the lower line.
  std::stable_sort(peaks.begin(), peaks.end(),
                   [&Level](int x, int y) { return Level[x] > Level[y]; });
  if (static_cast<int>(peaks.size()) > Count) peaks.resize(static_cast<size_t>(Count));
  return peaks;
}

TSpectrumWriter::TSpectrumWriter(const TSpectrumSettings& Settings, TOutputFormat Format, int Lines)
    : FSettings(Settings), FFormat(Format), FLines(Lines) {
  const TSpectrumSettings& s = FSettings;
  // CSV writes its column names once, and JSON opens the object and the records array that Finish
  // closes; a table has no header of its own.
  if (FFormat == ofCsv) {
    std::printf("record,frequency_hz,level,unit,phase_deg,phase_convention,note\n");
  } else if (FFormat == ofJson) {
    std::printf(
        "{\n  \"source\": %s,\n  \"window\": %s,\n  \"quantity\": %s,\n  \"scale\": %s,\n"
        "  \"unit\": %s,\n  \"level_unit\": %s,\n  \"db_reference\": %s,\n"
        "  \"db_span\": %s,\n  \"db_rule\": %s,\n  \"averaging\": %s,\n"
        "  \"phase_convention\": %s,\n  \"line_0\": %s,\n"
        "  \"records\": [",
        JsonString(s.Source).c_str(), JsonString(s.Window).c_str(), JsonString(s.Quantity).c_str(),
        JsonNumber(s.Scale).c_str(), JsonString(s.Unit).c_str(), JsonString(s.LevelUnit).c_str(),
        s.DbReference.empty() ? "null" : JsonString(s.DbReference).c_str(),
        s.DbReference.empty() ? "null" : std::to_string(s.DbSpan).c_str(),
        !s.Decibel              ? "null"
        : s.Quantity == "power" ? "\"10 log10 of the power ratio\""
                                : "\"20 log10 of the amplitude ratio\"",
        JsonString(s.Averaging).c_str(), JsonString(PhaseConvention(s)).c_str(),
        JsonString(kDCLineNote).c_str());
  }
}

void TSpectrumWriter::Write(const TSpectrumRecord& Record) {
  switch (FFormat) {
    case ofTable:
      Table(Record);
      break;
    case ofCsv:
      Csv(Record);
      break;
    case ofJson:
      Json(Record);
      break;
  }
  // Faulty records are counted too; Table, Json and Finish use the count to place separators.
  ++FWritten;
}

void TSpectrumWriter::Finish() {
  // The newline and indent before the closing bracket appear only when records were written, so an
  // empty run gives "records": [].
  if (FFormat == ofJson) std::printf("%s]\n}\n", FWritten > 0 ? "\n  " : "");
  std::fflush(stdout);
}

void TSpectrumWriter::Table(const TSpectrumRecord& r) {
  const TSpectrumSettings& s = FSettings;
  // A blank line separates each record's block from the one before it.
  if (FWritten > 0) std::printf("\n");
  std::string name = "# " + s.Source;
  if (s.Numbered) name += " record " + std::to_string(r.Record);
  std::string padding;
  if (r.Padded != r.Samples) padding = ", zero-padded to " + std::to_string(r.Padded);
  std::printf("%s: %d samples over %g s%s; sample rate %g Hz, line spacing %g Hz\n", name.c_str(),
              r.Samples, r.Span, padding.c_str(), r.SampleRate, r.LineSpacing);
  // A faulty record shows only its header line and its fault.
  if (r.Faulty) {
    std::printf("# fault: %s\n", r.Fault.c_str());
    return;
  }
  // What a reader needs to compare levels across windows or to sum lines
  // into a band: the window's coherent gain and noise bandwidth.
  const TWindowFacts w = WindowFactsOver(s.WindowCode, r);
  char facts[128];
  std::snprintf(facts, sizeof facts, " (coherent gain %.4g, noise bandwidth %.4g lines = %.4g Hz)",
                w.CoherentGain, w.NoiseBandwidthLines, w.NoiseBandwidthLines * r.LineSpacing);
  std::string levels = "# window " + s.Window + facts + ", ";
  if (s.Quantity == "power")
    levels += "power (squared peak amplitude)";
  else
    levels += s.Quantity + " amplitude";
  if (s.Scale != 1) levels += " times " + Number(s.Scale);
  // An empty DbReference marks a linear spectrum.
  if (s.DbReference.empty())
    levels += " in " + (s.Quantity == "power" ? "(" + s.Unit + ")^2" : s.Unit) + ", linear";
  else
    levels += " in dB re " + s.DbReference + " (" +
              (s.Quantity == "power" ? "10 log10 of the power" : "20 log10 of the amplitude") +
              ", " + std::to_string(s.DbSpan) + " dB shown)";
  if (s.Averaging != "none") levels += ", averaging " + s.Averaging;
  std::printf("%s\n# %s\n", levels.c_str(), kDCLineNote);
  if (s.PhaseFirst) std::printf("# phase: %s\n", PhaseConvention(s).c_str());
  // At most FLines peaks, strongest first; the phase column reads r.Phase at the same index.
  const std::vector<int> lines = StrongestLines(r.Level, FLines);
  if (s.PhaseFirst) {
    std::printf("%14s %10s %14s  %s\n", "frequency_Hz", "phase_deg", "level", "unit");
    for (int k : lines)
      std::printf("%14.3f %10.2f %14.6g  %s\n", k * r.LineSpacing, r.Phase[k], r.Level[k],
                  s.LevelUnit.c_str());
  } else {
    std::printf("%14s %14s  %s\n", "frequency_Hz", "level", "unit");
    for (int k : lines)
      std::printf("%14.3f %14.6g  %s\n", k * r.LineSpacing, r.Level[k], s.LevelUnit.c_str());
  }
}

void TSpectrumWriter::Csv(const TSpectrumRecord& r) {
  const std::string unit = CsvField(FSettings.LevelUnit);
  const std::string record = std::to_string(r.Record);
  const std::string convention = FSettings.FourQuadrant ? "four-quadrant" : "arctan";
  // A faulty record is one row holding only the record number and the note.
  if (r.Faulty) {
    std::printf("%s,,,,,,%s\n", record.c_str(), CsvField("fault: " + r.Fault).c_str());
    return;
  }
  for (size_t k = 0; k < r.Level.size(); ++k)
    std::printf("%s,%s,%s,%s,%s,%s,%s\n", record.c_str(), Number(k * r.LineSpacing).c_str(),
                Number(r.Level[k]).c_str(), unit.c_str(), Number(r.Phase[k]).c_str(),
                convention.c_str(), k == 0 ? "mean" : "");
}

void TSpectrumWriter::Json(const TSpectrumRecord& r) {
  // The window's gains belong to each record: they follow its padded length
  // and its line spacing, as in the text header.
  const TWindowFacts w = WindowFactsOver(FSettings.WindowCode, r);
  // The leading comma separates this record from the one before it. A faulty record still carries
  // its facts and an empty lines array.
  std::printf(
      "%s\n    {\"record\": %d, \"status\": %s, \"fault\": %s, \"samples\": %d, "
      "\"padded_length\": %d, \"span_s\": %s, "
      "\"sample_rate_hz\": %s, \"line_spacing_hz\": %s,\n     \"coherent_gain\": %s, "
      "\"noise_bandwidth_lines\": %s, \"noise_bandwidth_hz\": %s,\n     \"lines\": [",
      FWritten > 0 ? "," : "", r.Record, r.Faulty ? "\"fault\"" : "\"ok\"",
      r.Faulty ? JsonString(r.Fault).c_str() : "null", r.Samples, r.Padded,
      JsonNumber(r.Span).c_str(), JsonNumber(r.SampleRate).c_str(),
      JsonNumber(r.LineSpacing).c_str(), JsonNumber(w.CoherentGain).c_str(),
      JsonNumber(w.NoiseBandwidthLines).c_str(),
      JsonNumber(w.NoiseBandwidthLines * r.LineSpacing).c_str());
  for (size_t k = 0; k < r.Level.size(); ++k)
    std::printf("%s\n      {\"frequency_hz\": %s, \"level\": %s, \"phase_deg\": %s}",
                k > 0 ? "," : "", JsonNumber(k * r.LineSpacing).c_str(),
                JsonNumber(r.Level[k]).c_str(), JsonNumber(r.Phase[k]).c_str());
  // The closing bracket goes on its own indented line only when lines were written.
  std::printf("%s]}", r.Level.empty() ? "" : "\n     ");
}

}  // namespace vandrel::host
