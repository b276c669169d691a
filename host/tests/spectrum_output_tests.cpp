// Spectra of records that are not a power of two long, damaged recordings,
// and what `vandrel spectrum` and `vandrel monitor` write for other programs
// to read: CSV, JSON and SVG, each checked by a parser of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/Dialogs.h"
#include "vandrel/testing/TempDirectory.h"

namespace vandrel {
namespace {

constexpr double kPi = std::numbers::pi;

class SpectrumOutputTest : public testing::TempDirectoryTest {
 protected:
  void SetUp() override {
    TempDirectoryTest::SetUp();
    FPrevious =
        SetMessageDlgHandler([this](const std::string& Msg, TMsgDlgType, TMsgDlgButtons, int) {
          FMessages.push_back(Msg);
          return static_cast<int>(mrOk);
        });
  }
  void TearDown() override {
    SetMessageDlgHandler(FPrevious);
    TempDirectoryTest::TearDown();
  }

  // Runs the program; answers its exit code, with standard output in Out
  // and standard error in Err.
  int Run(const std::string& Args, std::string* Out = nullptr, std::string* Err = nullptr) const {
    const testing::TProgramRun r = testing::RunVandrel(Args);
    if (Out) *Out = r.Out;
    if (Err) *Err = r.Err;
    return r.Code;
  }

  // A sine of Frequency Hz and amplitude 1 over n samples spanning Span s.
  static std::vector<float> Sine(int n, double Span, double Frequency) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
      v[j] = static_cast<float>(std::sin(2 * kPi * Frequency * Span * j / n));
    return v;
  }

  TMessageDlgHandler FPrevious;
  std::vector<std::string> FMessages;
};

// The frequency of the strongest line of the point's spectrum, with the
// spacing of the lines computed by hand from the record: n samples over
// Span are sampled at n / Span; the transform of L samples has lines
// (n / Span) / L apart.
double StrongestFrequency(TSpectrumPoint& Point, double& Spacing) {
  TFFTAnalysis analysis;
  analysis.SetTimeWindow(wtHanning);
  analysis.SetMPoint(&Point);
  analysis.AnalyzeData();
  const TSpectrum& s = *Point.Spectrum();
  int best = 0;
  for (int k = 1; k < s.Length(); ++k)
    if (s.Amplt()[k] > s.Amplt()[best]) best = k;
  Spacing = static_cast<double>(s.MaxX()) / s.Length();
  return best * Spacing;
}

TEST_F(SpectrumOutputTest, RecordsOfAnyLengthShowTheirToneAtItsFrequency) {
  struct Case {
    int Samples;
    double Span, Frequency;
  };
  const Case cases[] = {{1000, 1, 100},  {1500, 1, 100},  {1024, 1, 100},
                        {777, 0.3, 250}, {3000, 2, 37.5}, {5, 1, 1}};
  for (const char* ext : {".sgl", ".bin", ".dat"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ext) + " " + std::to_string(c.Samples));
      const std::string file = Path(std::string("tone") + ext);
      const std::vector<float> x = Sine(c.Samples, c.Span, c.Frequency);
      if (std::string(ext) == ".dat") {
        // Codes of 1/4096 around 16384, the sampling interval in field 4.
        char head[96];
        std::snprintf(head, sizeof head, "h\r\nc\r\na,b,%d,x,%.17g,y,z,0.000244140625,0", c.Samples,
                      c.Span / c.Samples);
        std::string line = head;
        for (float v : x) line += "," + std::to_string(16384 + std::lround(4096.0 * v));
        std::ofstream(file, std::ios::binary) << line << "\r\nend\r\n";
      } else {
        TRecordingWriter w(file);
        w.WriteRecord(x.data(), c.Samples, static_cast<float>(c.Span));
        w.Close();
      }
      TSpectrumPoint point;
      TFileStoring reader;
      reader.SetMPoint(&point);
      reader.SetFileName(file);
      reader.LoadFile();
      reader.ProcessRecord(1);
      ASSERT_FALSE(reader.InputError());
      ASSERT_EQ(reader.PlayedCount(), c.Samples);
      double spacing = 0;
      const double f = StrongestFrequency(point, spacing);
      const double L = std::bit_ceil(static_cast<unsigned>(c.Samples));
      EXPECT_NEAR(spacing, c.Samples / c.Span / L, 1e-6 * spacing);
      EXPECT_NEAR(f, c.Frequency, spacing);
    }
  }
  EXPECT_TRUE(FMessages.empty());
}

TEST_F(SpectrumOutputTest, ResampledSignalsKeepTheirFrequencies) {
  // 1024 samples over 1 s resampled by 3/2 give 1536, which a spectrum point
  // holds padded to 2048: the padding is at the new sampling interval.
  for (auto [up, down] : {std::pair{3, 2}, std::pair{1, 3}, std::pair{5, 4}}) {
    SCOPED_TRACE(std::to_string(up) + "/" + std::to_string(down));
    TSpectrumPoint point;
    point.SetLength(1024);
    point.SetSampleTime(1);
    const std::vector<float> x = Sine(1024, 1, 100);
    std::copy(x.begin(), x.end(), point.TimeSignal()->Data());
    TFIRAnalysis filter;
    filter.SetMPoint(&point);
    filter.SetUpSample(up);
    filter.SetDownSample(down);
    // Pass band to 120 Hz at the input's rate, stop band from 160 Hz: the
    // images that interpolation makes around 1024 Hz are removed.
    filter.SetCenterFrequency(120);
    filter.SetTransitionBW1(40);
    filter.Initialize();
    filter.ProcessData();
    const int produced = 1024 / down * up;
    ASSERT_EQ(point.Length(), static_cast<int>(std::bit_ceil(static_cast<unsigned>(produced))));
    double spacing = 0;
    const double f = StrongestFrequency(point, spacing);
    // The sample rate becomes 1024 * up / down per second.
    EXPECT_NEAR(point.Length() / point.SampleTime(), 1024.0 * up / down, 1e-2);
    EXPECT_NEAR(f, 100, spacing);
  }
}

TEST_F(SpectrumOutputTest, TruncatedRecordingsAreReported) {
  // Record 2 of 2048 values broken off after 400 of them.
  std::string sgl;
  for (int k = 0; k < 2; ++k) {
    sgl += "2048\r\n0.5\r\n";
    const int values = k == 0 ? 2048 : 400;
    for (int j = 0; j < values; ++j) sgl += (j ? ";" : "") + std::to_string(j % 7);
    sgl += k == 0 ? "\r\n\r\n" : "";
  }
  std::ofstream(Path("cut.sgl"), std::ios::binary) << sgl;
  // A ".dat" recording whose second data line ends the file, and one whose
  // record has fewer codes than its count.
  const std::string good = "a,b,4,x,0.001,y,z,1,0,16385,16386,16387,16388";
  std::ofstream(Path("cut.dat"), std::ios::binary)
      << "h\r\nc\r\n"
      << good << "\r\nend\r\nh\r\nc\r\na,b,4,x,0.001,y,z,1,0,1638";
  std::ofstream(Path("short.dat"), std::ios::binary)
      << "h\r\nc\r\na,b,4,x,0.001,y,z,1,0,16385,16386\r\nend\r\n";

  TSpectrumPoint point;
  TFileStoring reader;
  reader.SetMPoint(&point);
  reader.SetFileName(Path("cut.sgl"));
  reader.LoadFile();
  EXPECT_EQ(FMessages, std::vector<std::string>{"The input file format is invalid!"});
  EXPECT_EQ(reader.RecordCount(), 2);  // what was read is kept

  std::string out, err;
  EXPECT_EQ(Run("spectrum " + Path("cut.sgl") + " --all", &out, &err), 2);
  EXPECT_NE(err.find("The input file format is invalid!"), std::string::npos) << err;
  EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
  EXPECT_NE(out.find("record 2:"), std::string::npos) << out;
  // Every command plays the readable records of a damaged file, a short
  // one zero-filled, and exits 2; filter writes them.
  for (const char* file : {"cut.sgl", "cut.dat", "short.dat"}) {
    SCOPED_TRACE(file);
    std::filesystem::remove(Path("out.sgl"));
    EXPECT_EQ(Run("spectrum " + Path(file) + " --all", &out, &err), 2) << err;
    EXPECT_EQ(Run("monitor " + Path(file) + " --warning 100 --alarm 200", &out, &err), 2) << err;
    EXPECT_EQ(Run("filter " + Path(file) + " " + Path("out.sgl") +
                  " --type lowpass --centre 10 --transition1 5"),
              2);
    EXPECT_TRUE(std::filesystem::exists(Path("out.sgl")));
  }
}

// Splits a CSV line without quoted separators.
std::vector<std::string> Fields(const std::string& Line) {
  std::vector<std::string> f(1);
  for (char c : Line) {
    if (c == ',')
      f.emplace_back();
    else
      f.back().push_back(c);
  }
  return f;
}

bool IsNumber(const std::string& Text) {
  if (Text.empty()) return false;
  char* end = nullptr;
  std::strtod(Text.c_str(), &end);
  return *end == '\0';
}

TEST_F(SpectrumOutputTest, CsvIsOneHeaderRowAndNumericColumns) {
  std::string out;
  ASSERT_EQ(
      Run(std::string("spectrum ") + VANDREL_EXAMPLE + " --all --csv --window hann --units mm/s",
          &out),
      0);
  std::istringstream lines(out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "record,frequency_hz,level,unit,phase_deg,phase_convention,note");
  int rows = 0, lastRecord = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = Fields(line);
    ASSERT_EQ(f.size(), 7u) << line;
    for (int i : {0, 1, 2, 4}) ASSERT_TRUE(IsNumber(f[i])) << line;
    EXPECT_EQ(f[3], "mm/s peak");
    EXPECT_EQ(f[5], "arctan");
    EXPECT_EQ(f[6], f[1] == "0" ? "mean" : "") << line;
    lastRecord = std::stoi(f[0]);
    ++rows;
  }
  EXPECT_EQ(lastRecord, 6);
  EXPECT_EQ(rows, 6 * 1024);  // six records of 2048 samples, 1024 lines each
}

// A JSON value parser that accepts exactly the grammar of RFC 8259 and
// counts the objects holding a given key.
class TJsonChecker {
 public:
  explicit TJsonChecker(const std::string& Text) : s(Text) {}
  bool Valid() {
    Value();
    Space();
    return ok && p == s.size();
  }
  int Count(const std::string& Key) const {
    int n = 0;
    for (const std::string& k : keys) n += k == Key;
    return n;
  }

 private:
  void Space() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) ++p;
  }
  bool Eat(char c) {
    Space();
    if (p < s.size() && s[p] == c) return ++p, true;
    return false;
  }
  void Fail() { ok = false, p = s.size(); }
  std::string String() {
    std::string out;
    if (!Eat('"')) return Fail(), out;
    while (p < s.size() && s[p] != '"') {
      if (static_cast<unsigned char>(s[p]) < 0x20) return Fail(), out;
      if (s[p] == '\\') ++p;
      out += s[p++];
    }
    if (p >= s.size()) return Fail(), out;
    ++p;
    return out;
  }
  void Value() {
    Space();
    if (p >= s.size()) return Fail();
    const char c = s[p];
    if (c == '{') {
      ++p;
      if (Eat('}')) return;
      do {
        keys.push_back(String());
        if (!Eat(':')) return Fail();
        Value();
      } while (ok && Eat(','));
      if (!Eat('}')) Fail();
    } else if (c == '[') {
      ++p;
      if (Eat(']')) return;
      do Value();
      while (ok && Eat(','));
      if (!Eat(']')) Fail();
    } else if (c == '"') {
      String();
    } else if (s.compare(p, 4, "null") == 0 || s.compare(p, 4, "true") == 0) {
      p += 4;
    } else if (s.compare(p, 5, "false") == 0) {
      p += 5;
    } else {
      const size_t start = p;
      if (s[p] == '-') ++p;
      if (p < s.size() && s[p] == '0')
        ++p;
      else if (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
      else
        return Fail();
      if (p < s.size() && s[p] == '.') {
        ++p;
        if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p]))) return Fail();
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
      }
      if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        ++p;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
        if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p]))) return Fail();
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
      }
      if (p == start) Fail();
    }
  }
  const std::string& s;
  size_t p = 0;
  bool ok = true;
  std::vector<std::string> keys;
};

TEST_F(SpectrumOutputTest, JsonParsesWithTheHeaderFactsAsFields) {
  std::string out;
  ASSERT_EQ(
      Run(std::string("spectrum ") + VANDREL_EXAMPLE + " --record 2 --json --db absolute", &out),
      0);
  TJsonChecker json(out);
  ASSERT_TRUE(json.Valid()) << out.substr(0, 400);
  for (const char* key : {"window", "quantity", "unit", "db_reference", "records", "samples",
                          "padded_length", "sample_rate_hz", "line_spacing_hz", "coherent_gain",
                          "noise_bandwidth_lines", "noise_bandwidth_hz"})
    EXPECT_GE(json.Count(key), 1) << key;
  EXPECT_EQ(json.Count("frequency_hz"), 1024);
  // The checker refuses what JSON does not allow.
  for (const char* bad : {"{\"a\": nan}", "[1,]", "{\"a\" 1}", "[01]", "\"x"})
    EXPECT_FALSE(TJsonChecker(bad).Valid()) << bad;
}

// Checks that Text is well-formed XML (nested, closed, quoted attributes)
// and counts the elements whose start tag begins with Start.
bool WellFormed(const std::string& Text, const std::string& Start, int& Count) {
  std::vector<std::string> open;
  Count = 0;
  size_t p = 0;
  while ((p = Text.find('<', p)) != std::string::npos) {
    const size_t end = Text.find('>', p);
    if (end == std::string::npos) return false;
    std::string tag = Text.substr(p + 1, end - p - 1);
    p = end + 1;
    if (tag.empty()) return false;
    if (tag[0] == '?' || tag[0] == '!') continue;
    if (std::count(tag.begin(), tag.end(), '"') % 2 != 0) return false;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return false;
      open.pop_back();
      continue;
    }
    if (("<" + tag).compare(0, Start.size(), Start) == 0) ++Count;
    const bool empty = tag.back() == '/';
    const std::string name = tag.substr(0, tag.find_first_of(" \t\n/"));
    if (!empty) open.push_back(name);
  }
  return open.empty() && Text.find("<svg") != std::string::npos;
}

TEST_F(SpectrumOutputTest, PlotsAreWellFormedSvgWithATracePerRecord) {
  struct Case {
    std::string Args;
    int Traces;
    const char* XLabel;
    const char* YLabel = "";
  };
  const std::string example = VANDREL_EXAMPLE;
  const Case cases[] = {
      {"spectrum " + example + " --all --window hann --plot ", 6, "frequency (Hz)"},
      {"spectrum " + example + " --record 3 --db relative --fmax 300 --plot ", 1, "frequency (Hz)",
       "level (dB re 1 units)"},
      {"spectrum " + example + " --record 3 --type power --db relative --plot ", 1,
       "frequency (Hz)", "level (dB re 1 (units)^2)"},
      {"spectrum --demo --waterfall --plot ", 1, "frequency (Hz)"},
      {"spectrum --demo --type phase --plot ", 1, "frequency (Hz)",
       "phase (degrees, arctan(im/re), -90 to 90)"},
      {"spectrum --demo --type phase --phase four-quadrant --plot ", 1, "frequency (Hz)",
       "phase (degrees, four-quadrant, -180 to 180)"},
      {"monitor " + example + " --units mm/s --warning 1.5 --alarm 4.5 --plot ", 1, "record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    const std::string svg = Path("plot.svg");
    const int code = Run(c.Args + svg);
    EXPECT_TRUE(code == 0 || code == 4) << code;
    const std::string text = Contents(svg);
    int traces = 0;
    ASSERT_TRUE(WellFormed(text, "<polyline class=\"trace\"", traces)) << text.substr(0, 300);
    EXPECT_EQ(traces, c.Traces);
    EXPECT_NE(text.find(std::string(">") + c.XLabel + "</text>"), std::string::npos);
    EXPECT_NE(text.find("class=\"ylabel\""), std::string::npos);
    if (*c.YLabel != '\0') {
      EXPECT_NE(text.find(std::string(">") + c.YLabel + "</text>"), std::string::npos) << c.YLabel;
    }
    std::filesystem::remove(svg);
  }
  // A phase plot shows the phases of the four tones of the demo, not those
  // of lines holding nothing but rounding noise.
  int dots = 0;
  ASSERT_EQ(Run("spectrum --demo --type phase --plot " + Path("p.svg")), 0);
  ASSERT_TRUE(WellFormed(Contents(Path("p.svg")), "<circle", dots));
  EXPECT_EQ(dots, 4);
  int bands = 0;
  Run("monitor " + example + " --warning 0.76 --alarm 0.775 --plot " + Path("m.svg"));
  ASSERT_TRUE(WellFormed(Contents(Path("m.svg")), "<rect class=\"band\"", bands));
  EXPECT_EQ(bands, 3);  // green, yellow, red
  int unused = 0;
  EXPECT_FALSE(WellFormed("<svg><g></svg>", "<g", unused));
}

// The lines of a CSV spectrum of one record: level and phase by line.
struct TCsvSpectrum {
  std::vector<double> Frequency, Level, Phase;
  std::string Unit;
};

TCsvSpectrum ReadCsv(const std::string& Out) {
  TCsvSpectrum c;
  std::istringstream lines(Out);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() != 7 || !IsNumber(f[2])) continue;
    c.Frequency.push_back(std::stod(f[1]));
    c.Level.push_back(std::stod(f[2]));
    c.Phase.push_back(std::stod(f[4]));
    c.Unit = f[3];
  }
  return c;
}

// The weight of sample i of n under each window, in double.
double WindowWeight(int Window, int i, int n) {
  const double phi = 2 * kPi * i / n;
  switch (Window) {
    case 1:
      return 0.5 * (1 - std::cos(phi));
    case 2:
      return 0.54 - 0.46 * std::cos(phi);
    case 3:
      return 0.2810639 - 0.5208972 * std::cos(phi) + 0.1980399 * std::cos(2 * phi);
    case 4:
      return 1 - std::fabs((2.0 * i - n) / n);
    case 5:
      return 0.42 - 0.5 * std::cos(phi) + 0.08 * std::cos(2 * phi);
    case 6:
      return std::pow(0.01, static_cast<double>(i) / (n - 1));
    default:
      return 1;
  }
}

TEST_F(SpectrumOutputTest, UnitSineReadsOneWithinTheScallopingLossForAnyLengthAndWindow) {
  const char* const windows[] = {"rectangular", "hanning",  "hamming", "flattop",
                                 "bartlet",     "blackman", "exponent"};
  for (int n : {1000, 1500, 3000}) {
    // Between two lines of the record's own length, the worst case.
    const double span = 1, f = 100.5;
    TRecordingWriter w(Path("sine.bin"));
    const std::vector<float> x = Sine(n, span, f);
    w.WriteRecord(x.data(), n, static_cast<float>(span));
    w.Close();
    for (int window = 0; window < 7; ++window) {
      SCOPED_TRACE(std::to_string(n) + " samples, " + windows[window]);
      std::string out;
      ASSERT_EQ(Run("spectrum " + Path("sine.bin") + " --csv --window " + windows[window], &out),
                0);
      const TCsvSpectrum c = ReadCsv(out);
      ASSERT_EQ(c.Level.size(), std::bit_ceil(static_cast<unsigned>(n)) / 2);
      // The window's response up to half a line of its own length off a
      // tone, relative to its response on it: the scalloping loss (and the
      // flat-top window's ripple above 1).
      double sum = 0, lo = 1, hi = 1;
      for (int j = 0; j < n; ++j) sum += WindowWeight(window, j, n);
      for (double d = 0.01; d <= 0.5; d += 0.01) {
        std::complex<double> r = 0;
        for (int j = 0; j < n; ++j)
          r += WindowWeight(window, j, n) * std::polar(1.0, 2 * kPi * d * j / n);
        lo = std::min(lo, std::abs(r) / sum);
        hi = std::max(hi, std::abs(r) / sum);
      }
      const auto top = std::max_element(c.Level.begin() + 1, c.Level.end());
      EXPECT_LE(*top, hi * 1.0002);
      EXPECT_GE(*top, lo * 0.9998);
      EXPECT_NEAR(c.Frequency[top - c.Level.begin()], f, 1.0);
    }
  }
}

TEST_F(SpectrumOutputTest, LineZeroIsTheMeanAndPowerInDecibelsIsTenLog) {
  struct Case {
    std::vector<float> Record;
    std::string Args;
    double Line0;  // the level of line 0
    double Top;    // the strongest line beside it, at TopHz
    double TopHz;
  };
  const int n = 1024;
  std::vector<float> one(n, 1.0f), nyquist(n), dc(n), sine(n);
  for (int j = 0; j < n; ++j) {
    nyquist[j] = j % 2 ? -1.0f : 1.0f;
    dc[j] = static_cast<float>(-2 + 3 * std::sin(2 * kPi * 50 * j / n));
    sine[j] = static_cast<float>(3 * std::sin(2 * kPi * 50 * j / n));
  }
  const Case cases[] = {
      // A mean of 1 reads 1 at 0 Hz, not 2; for rms too; in power 1.
      {one, "", 1, 0, 0},
      {one, "--type rms --window hann", 1, 0, 0},
      {one, "--type power --window flattop", 1, 0, 0},
      // A tone at half the sampling rate is not at 0 Hz.
      {nyquist, "", 0, 0, 0},
      // A mean of -2 under a sine of 3: |mean| and the tone, in power 4 and 9.
      {dc, "--window hann", 2, 3, 50},
      {dc, "--type power", 4, 9, 50},
      // 9 (mm/s)^2 is 9.54 dB re 1 (mm/s)^2, 3 mm/s is 9.54 dB re 1 mm/s.
      {sine, "--type power --db relative", -120 + 10 * std::log10(9.0), 10 * std::log10(9.0), 50},
      {sine, "--db relative", -120 + 20 * std::log10(3.0), 20 * std::log10(3.0), 50},
      {dc, "--type power --db absolute --span 60", 10 * std::log10(4.0 / 9), 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    TRecordingWriter w(Path("r.bin"));
    w.WriteRecord(c.Record.data(), n, 1.0f);
    w.Close();
    std::string out;
    ASSERT_EQ(Run("spectrum " + Path("r.bin") + " --units mm/s --csv " + c.Args, &out), 0);
    const TCsvSpectrum s = ReadCsv(out);
    ASSERT_EQ(s.Level.size(), 512u);
    EXPECT_NEAR(s.Level[0], c.Line0, 1e-4 * (1 + std::fabs(c.Line0)));
    if (c.TopHz > 0) {
      EXPECT_NEAR(s.Level[static_cast<size_t>(c.TopHz)], c.Top, 1e-4 * (1 + c.Top));
    }
    // Nothing folded anywhere (the rectangular window leaks nothing here).
    if (c.Args.find("--db") == std::string::npos && c.Args.find("--window") == std::string::npos) {
      for (size_t k = 1; k < s.Level.size(); ++k) {
        if (k != static_cast<size_t>(c.TopHz)) {
          ASSERT_LT(s.Level[k], 1e-4) << "line " << k;
        }
      }
    }
  }
  std::string out;
  ASSERT_EQ(Run("spectrum " + Path("r.bin") + " --units mm/s --type power --db relative", &out), 0);
  EXPECT_NE(out.find("9.54243  dB re 1 (mm/s)^2"), std::string::npos) << out;
  EXPECT_NE(out.find("10 log10 of the power"), std::string::npos) << out;
  EXPECT_NE(out.find("line 0 (0 Hz) is the mean"), std::string::npos) << out;
}

TEST_F(SpectrumOutputTest, FourQuadrantPhaseIsTheAngleOfADoublePrecisionDft) {
  const int n = 512;
  std::vector<float> x(n);
  for (int j = 0; j < n; ++j)
    x[j] = static_cast<float>(std::cos(2 * kPi * 10 * j / n + 2.5) -
                              0.5 * std::sin(2 * kPi * 33 * j / n) - 0.25);
  TRecordingWriter w(Path("p.bin"));
  w.WriteRecord(x.data(), n, 1.0f);
  w.Close();
  for (const char* window : {"rectangular", "hanning"}) {
    std::string out;
    ASSERT_EQ(
        Run("spectrum " + Path("p.bin") + " --csv --phase four-quadrant --window " + window, &out),
        0);
    EXPECT_NE(out.find(",four-quadrant,"), std::string::npos);
    const TCsvSpectrum c = ReadCsv(out);
    for (int k : {0, 10, 33}) {
      std::complex<double> f = 0;
      for (int j = 0; j < n; ++j)
        f += WindowWeight(std::string(window) == "hanning" ? 1 : 0, j, n) * x[j] *
             std::polar(1.0, -2 * kPi * k * j / n);
      double d = c.Phase[k] - std::arg(f) * 180 / kPi;
      d -= 360 * std::round(d / 360);
      EXPECT_NEAR(d, 0, 1e-3) << window << " line " << k;
    }
  }
}

TEST_F(SpectrumOutputTest, RecordsHoldingNaNOrInfinityAreFaults) {
  const int n = 1024;
  TRecordingWriter w(Path("fault.bin"));
  std::vector<float> x = Sine(n, 1, 50);
  w.WriteRecord(x.data(), n, 1.0f);
  x[17] = std::nanf("");
  w.WriteRecord(x.data(), n, 1.0f);
  x[17] = 0.5f;
  x[900] = -INFINITY;
  w.WriteRecord(x.data(), n, 1.0f);
  w.Close();
  struct Case {
    std::string Args, Out;
  };
  const Case cases[] = {
      {"", "# fault: sample 18 is NaN (a sensor fault); the record is not analysed"},
      {"--csv", "\n2,,,,,,fault: sample 18 is NaN"},
      {"--json", "\"record\": 2, \"status\": \"fault\", \"fault\": \"sample 18 is NaN"},
      {"--averaging infinitelinear --db relative", "# fault: sample 901 is infinite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    std::string out, err;
    EXPECT_EQ(Run("spectrum " + Path("fault.bin") + " --all " + c.Args + " --plot " + Path("f.svg"),
                  &out, &err),
              3);
    EXPECT_NE(out.find(c.Out), std::string::npos) << out.substr(0, 2000);
    EXPECT_NE(err.find("vandrel spectrum: record 2: fault: sample 18 is NaN"), std::string::npos)
        << err;
    EXPECT_NE(err.find("vandrel spectrum: record 3: fault: sample 901 is infinite"),
              std::string::npos)
        << err;
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_NE(Contents(Path("f.svg")).find("record 2 (fault)"), std::string::npos);
    if (c.Args == "--json") {
      TJsonChecker json(out);
      EXPECT_TRUE(json.Valid());
      EXPECT_EQ(json.Count("frequency_hz"), 512);  // record 1 alone has lines
    }
  }
  // A saved setup names the same faults.
  std::string out, err;
  ASSERT_EQ(Run("save-setup " + Path("f.form") + " spectrum " + Path("fault.bin") + " --all"), 0);
  EXPECT_EQ(Run("run " + Path("f.form"), &out, &err), 3);
  EXPECT_NE(err.find("vandrel run: record 2: fault: sample 18 is NaN"), std::string::npos) << err;
  EXPECT_NE(out.find("# fault: sample 901 is infinite"), std::string::npos) << out;
  // The average of the healthy records goes on unspoilt: record 1 alone.
  Run("spectrum " + Path("fault.bin") + " --all --averaging infinitelinear --lines 1", &out);
  EXPECT_NE(out.find("50.000              1  units peak"), std::string::npos) << out;
}

TEST_F(SpectrumOutputTest, ASavedSetupShowsWhatItsCommandLineShows) {
  const int n = 1500;
  TRecordingWriter w(Path("s.bin"));
  for (double f : {40.0, 61.25}) {
    std::vector<float> x = Sine(n, 1.5, f);
    for (float& v : x) v += 0.75f;
    w.WriteRecord(x.data(), n, 1.5f);
  }
  w.Close();
  for (const std::string args : {"--all --csv --type power --db relative --window hann",
                                 "--all --csv --phase four-quadrant --type phase --window flattop",
                                 "--record 2 --json --averaging infinitelinear --db absolute"}) {
    SCOPED_TRACE(args);
    std::string direct, saved, err;
    ASSERT_EQ(Run("spectrum " + Path("s.bin") + " --units g " + args, &direct, &err), 0) << err;
    ASSERT_EQ(
        Run("save-setup " + Path("s.form") + " spectrum " + Path("s.bin") + " --units g " + args,
            nullptr, &err),
        0)
        << err;
    ASSERT_EQ(Run("run " + Path("s.form"), &saved, &err), 0) << err;
    // The same lines; the sources are named alike (the path as given and
    // the path the form resolves).
    auto lines = [](const std::string& Text) {
      std::string body = Text.substr(Text.find('\n'));
      return body.substr(0, std::min<size_t>(body.size(), 200000));
    };
    EXPECT_EQ(lines(direct), lines(saved));
  }
}

}  // namespace
}  // namespace vandrel
