// The monitor's units and refusals, the option values of every command in
// any letter case, and the engine's reports as the program shows them: run
// in-process through RunProgram on small recordings written here, checked
// against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "OptionValues.h"
#include "Program.h"
#include "dsp/kvx.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/testing/TempDirectory.h"

namespace vandrel::host {
namespace {

constexpr double kPi = std::numbers::pi;

struct TRun {
  int Code = 0;
  std::string Out, Err;
};

TRun RunCaptured(const std::vector<std::string>& Args) {
  TRun r;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  r.Code = RunProgram(Args);
  r.Out = ::testing::internal::GetCapturedStdout();
  r.Err = ::testing::internal::GetCapturedStderr();
  return r;
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& Line) {
  std::vector<std::string> words;
  std::istringstream in(Line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The first table row (record 1) of a monitor's output, split into columns.
std::vector<std::string> FirstRow(const std::string& Out) {
  for (const std::string& line : Lines(Out)) {
    const std::vector<std::string> w = Words(line);
    if (!w.empty() && w[0] == "1") return w;
  }
  return {};
}

class MonitorOptionsTest : public testing::TempDirectoryTest {
 protected:
  // One record of Amplitude * sin(2 pi Frequency t), N samples over Span s,
  // as a .sgl recording.
  std::string Sine(const std::string& Name, double Amplitude, double Frequency, int N,
                   double Span) const {
    const std::string path = Path(Name);
    std::ofstream out(path, std::ios::binary);
    out << N << "\r\n" << Span << "\r\n";
    char text[32];
    for (int j = 0; j < N; ++j) {
      const double t = j * Span / N;
      std::snprintf(
          text, sizeof text, "%.9g",
          static_cast<double>(static_cast<float>(Amplitude * std::sin(2 * kPi * Frequency * t))));
      out << (j ? ";" : "") << text;
    }
    out << "\r\n\r\n";
    return path;
  }
};

// An acceleration of 10 m/s^2 at 100 Hz: velocity amplitude 10 / (2 pi 100)
// m/s, displacement amplitude 10 / (2 pi 100)^2 m; the band RMS 10-1000 Hz
// is each amplitude over sqrt 2, in the unit the header names.
TEST_F(MonitorOptionsTest, IntegratedBandIsNamedAndValuedAsItsQuantity) {
  const double a = 10, f = 100, w = 2 * kPi * f;
  const std::string file = Sine("accel.sgl", a, f, 4096, 1.0);
  struct TCase {
    std::vector<std::string> Options;
    std::string Unit;  // of the band RMS, in the header and the units line
    std::string Quantity;
    double Expected;
  } cases[] = {
      {{"--units", "m/s^2", "--integrate", "1", "--scale", "1000"},
       "mm/s",
       "velocity",
       a / w / std::sqrt(2) * 1000},
      {{"--units", "m/s^2", "--integrate", "1"}, "m/s", "velocity", a / w / std::sqrt(2)},
      {{"--units", "m/s^2", "--integrate", "2", "--scale", "1e6"},
       "um",
       "displacement",
       a / (w * w) / std::sqrt(2) * 1e6},
      // The same numbers read as g: 1 g = 9.80665 m/s^2.
      {{"--units", "g", "--integrate", "1", "--scale", "9806.65"},
       "mm/s",
       "velocity",
       a * 9806.65 / w / std::sqrt(2)},
      {{"--units", "mm/s"}, "mm/s", "velocity", a / std::sqrt(2)},
      {{"--units", "mm/s", "--integrate", "1", "--scale", "0.001"},
       "m",
       "displacement",
       a / w / std::sqrt(2) * 0.001},
      // A unit the monitor does not know is carried through as it goes.
      {{"--units", "V", "--integrate", "1", "--scale", "1000"},
       "V*s/1000",
       "",
       a / w / std::sqrt(2) * 1000},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"monitor",   file,  "--indicator", "band",
                                     "--warning", "1e9", "--alarm",     "2e9"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TRun r = RunCaptured(args);
    SCOPED_TRACE(c.Unit + " " + r.Out + r.Err);
    ASSERT_EQ(r.Code, exSuccess);
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[0].find("warning 1e+09 " + c.Unit + ", alarm 2e+09 " + c.Unit),
              std::string::npos);
    const std::string band =
        (c.Quantity.empty() ? "" : c.Quantity + " ") + "RMS 10-1000 Hz in " + c.Unit;
    EXPECT_NE(lines[1].find("; band: " + band), std::string::npos);
    EXPECT_NE(r.Out.find("(band "), std::string::npos);
    const std::vector<std::string> row = FirstRow(r.Out);
    ASSERT_EQ(row.size(), 10u);
    EXPECT_NEAR(std::stod(row[8]), c.Expected, 0.01 * c.Expected);
  }

  // ISO 10816-3 grades the same velocity, in mm/s, whatever the sensor's unit.
  const TRun iso =
      RunCaptured({"monitor", file, "--warning", "1e9", "--alarm", "2e9", "--units", "m/s^2",
                   "--integrate", "1", "--scale", "1000", "--iso", "2/rigid"});
  ASSERT_EQ(iso.Code, exSuccess) << iso.Err;
  EXPECT_NE(iso.Out.find("\n# ISO 10816-3 group 2, rigid foundation: velocity RMS 10-1000 Hz in "
                         "mm/s (from m/s^2, integrated once, scale 1000)\n"),
            std::string::npos)
      << iso.Out;
  EXPECT_NE(iso.Out.find("; v_rms: velocity RMS 10-1000 Hz in mm/s\n"), std::string::npos);
  const std::vector<std::string> row = FirstRow(iso.Out);
  ASSERT_EQ(row.size(), 11u);
  EXPECT_NEAR(std::stod(row[8]), a / w / std::sqrt(2) * 1000, 0.01 * a / w / std::sqrt(2) * 1000);
  EXPECT_EQ(row[9], "D");  // above 4.5 mm/s for group 2, rigid
}

// Each misconfiguration is a usage error: exit 1, one line naming the
// option as typed (and the record's Nyquist frequency where that is the
// matter), then the pointer to the help.
TEST_F(MonitorOptionsTest, MisconfigurationsAreUsageErrorsNamingTheOptionAsTyped) {
  const std::string fast = Sine("fast.sgl", 1, 100, 4096, 1.0);  // Nyquist 2048 Hz
  const std::string slow = Sine("slow.sgl", 1, 100, 1000, 1.0);  // Nyquist 500 Hz
  struct TCase {
    std::string File;
    std::vector<std::string> Options;
    std::string Message;
  } cases[] = {
      {fast,
       {"--indicator", "band", "--band", "100,3000"},
       "--band 100,3000: 3000 Hz lies above the Nyquist frequency of record 1 (2048 Hz)"},
      {slow,
       {"--indicator", "Band"},
       "the default band 10,1000 of --band: 1000 Hz lies above the Nyquist frequency of record 1 "
       "(500 Hz)"},
      {slow,
       {"--iso", "2/Rigid", "--units", "mm/s"},
       "--iso 2/Rigid: the velocity band 10-1000 Hz reaches above the Nyquist frequency of "
       "record 1 (500 Hz)"},
      {fast,
       {"--indicator", "envelope", "--envelope-band=600,2048"},
       "--envelope-band 600,2048: 2048 Hz does not lie below the Nyquist frequency of record 1 "
       "(2048 Hz)"},
      {fast,
       {"--indicator", "envelope", "--envelope-band", "0,1000"},
       "invalid envelope band '0,1000' (LOW,HIGH in Hz, 0 < LOW < HIGH)"},
      {fast,
       {"--indicator", "envelope", "--fault-freq", "4e3"},
       "--fault-freq 4e3: 4000 Hz does not lie below the Nyquist frequency of record 1 (2048 Hz)"},
      {fast,
       {"--indicator", "band", "--scale", "-1000"},
       "invalid scale '-1000' (a number above 0)"},
      {fast, {"--scale", "0"}, "invalid scale '0' (a number above 0)"},
      {fast,
       {"--iso", "2/rigid"},
       "--iso 2/rigid grades a velocity RMS in mm/s, but the sensor's unit 'units' is not one the "
       "monitor can convert"},
      {fast,
       {"--iso", "1/flexible", "--units", "m/s^2"},
       "--iso 1/flexible grades a velocity RMS in mm/s, but with --units m/s^2, --integrate 0 and "
       "--scale 1 the band RMS is an acceleration in m/s^2 (--integrate 1 --scale 1000 gives "
       "mm/s)"},
      {fast,
       {"--iso", "1/rigid", "--units", "m/s", "--scale", "100"},
       "the band RMS is a velocity in m/s/100 (--integrate 0 --scale 1000 gives mm/s)"},
      {fast,
       {"--indicator", "band", "--units", "mm", "--integrate", "1"},
       "--integrate 1 of a displacement in mm gives no vibration quantity"},
      {fast, {"--indicator", "Kurtosis2"}, "invalid indicator 'Kurtosis2'"},
      {fast, {"--iso", "3/RIGID"}, "invalid machine '3/RIGID' for --iso"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"monitor", c.File, "--warning", "1", "--alarm", "2"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TRun r = RunCaptured(args);
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(r.Code, exUsage);
    const std::vector<std::string> lines = Lines(r.Err);
    ASSERT_EQ(lines.size(), 2u) << r.Err;
    EXPECT_EQ(lines[0].rfind("vandrel monitor: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.Message), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "see vandrel monitor --help");
  }
}

// Names in any letter case and the other names of a value, in every
// command's options; a refused value is echoed as typed.
TEST(OptionValues, NamesMatchInAnyCaseAndRefusalsEchoTheValueAsTyped) {
  struct TCase {
    const std::vector<std::string>& Names;
    std::string Value;
    int Expected;
  } cases[] = {
      {SpectrumTypeNames(), "RMS", atRMS},
      {SpectrumTypeNames(), "peak", atNormal},
      {SpectrumTypeNames(), "Peak", atNormal},
      {SpectrumTypeNames(), "normal", atNormal},
      {TimeWindowNames(), "HANN", wtHanning},
      {TimeWindowNames(), "Hanning", wtHanning},
      {TimeWindowNames(), "Bartlett", wtBartlet},
      {TimeWindowNames(), "FLATTOP", wtFlatTop},
      {FilterTypeNames(), "LowPass", ftLowPass},
      {SignalTypeNames(), "GaussNoise", stGaussNoise},
      {AveragingNames(), "InfiniteLinear", avInfiniteLinear},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ParseEnumOption("x", c.Value, c.Names), c.Expected) << c.Value;
  // An alias belongs to its own enumeration only.
  EXPECT_THROW(ParseEnumOption("window", "peak", TimeWindowNames()), EUsageError);
  try {
    ParseEnumOption("window", "KAISER", TimeWindowNames());
    FAIL();
  } catch (const EUsageError& e) {
    EXPECT_EQ(std::string(e.what()),
              "invalid window 'KAISER' (accepted: rectangular, hanning, hamming, flattop, bartlet, "
              "blackman, exponent)");
  }

  // Through the commands: upper case works everywhere, and --type peak is
  // the normal (peak amplitude) spectrum.
  const TRun normal = RunCaptured({"spectrum", "--demo", "--type", "normal", "--lines", "2"});
  const TRun peak = RunCaptured({"spectrum", "--demo", "--type", "PEAK", "--lines", "2"});
  ASSERT_EQ(normal.Code, exSuccess);
  EXPECT_EQ(peak.Code, exSuccess) << peak.Err;
  EXPECT_EQ(peak.Out, normal.Out);
  const TRun rms = RunCaptured({"spectrum", "--demo", "--type", "Rms", "--window", "HANN", "--db",
                                "Absolute", "--averaging", "NONE", "--lines", "1"});
  EXPECT_EQ(rms.Code, exSuccess) << rms.Err;
  EXPECT_NE(rms.Out.find("dB re strongest line"), std::string::npos) << rms.Out;
  EXPECT_EQ(RunProgram({"generate", "x.sgl", "--type", "SINE"}, TRunMode::CheckOnly), exSuccess);
  EXPECT_EQ(RunProgram({"filter", VANDREL_EXAMPLE, "x.sgl", "--type", "HighPass", "--centre", "10",
                        "--transition2", "5"},
                       TRunMode::CheckOnly),
            exSuccess);
  EXPECT_EQ(RunProgram({"monitor", VANDREL_EXAMPLE, "--warning", "1", "--alarm", "2", "--indicator",
                        "CREST", "--iso", "2/FLEXIBLE", "--units", "mm/s"},
                       TRunMode::CheckOnly),
            exSuccess);
}

// The engine's report box becomes one line on standard error; the engine
// goes on (the operation returns without effect) as it does when no one is
// there to answer.
TEST(EngineReports, AReportIsOneLineAndTheOperationReturns) {
  TEngineReports reports("filter");
  float in[4] = {1, 2, 3, 4}, out[4] = {0, 0, 0, 0};
  ::testing::internal::CaptureStderr();
  kvxsbFir(nullptr, in, out, 4);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "vandrel filter: engine: Null state pointer (kvxsbFir, kvxfirh:381, Bad argument)\n");
  EXPECT_EQ(reports.Count(), 1);
  EXPECT_EQ(out[0], 0);

  // Texts of other shapes are folded onto one line as they are.
  EXPECT_EQ(EngineReportLine("monitor", "ZEL Library:\nterminating the application",
                             "Win32S: Application exit"),
            "vandrel monitor: engine: ZEL Library: terminating the application (Application exit)");
  EXPECT_EQ(EngineReportLine("spectrum",
                             "called from [kvxffts:12]:\n kvxsRealFftlNip(inner)\n\nErrMode="
                             "KVX_ErrorModeLeaf\n\nTerminate the application?",
                             "ZEL Library Error: Autotrace call"),
            "vandrel spectrum: engine: called from [kvxffts:12]: kvxsRealFftlNip(inner) (Autotrace "
            "call)");
}

}  // namespace
}  // namespace vandrel::host
