// The commands on recordings of the recordings library's formats: channels
// reported under their names and chosen by --channel, calibration from
// fractions of full scale to the sensor's unit, vandrel info, and what
// generate and filter write read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "vandrel/recordings/Recording.h"
#include "vandrel/testing/TempDirectory.h"

namespace vandrel {
namespace {

using testing::RunVandrel;

constexpr double kPi = 3.14159265358979323846;

class RecordingFormatsTest : public testing::TempDirectoryTest {
 protected:
  // A CSV table of three sines (x, y, z in g) of amplitudes 1, 2, 3 at
  // Freq Hz, Rows rows at Rate Hz, with a time column.
  std::string Triaxial(const std::string& Name, int Rows = 4096, double Rate = 4096,
                       double Freq = 64) const {
    std::ostringstream csv;
    csv.precision(17);
    csv << "time_s,x [g],y [g],z [g]\n";
    for (int i = 0; i < Rows; ++i) {
      const double t = i / Rate;
      const double s = std::sin(2 * kPi * Freq * t);
      csv << t << ',' << s << ',' << 2 * s << ',' << 3 * s << '\n';
    }
    return Write(Name, csv.str());
  }

  // The rms column of each record line of `vandrel monitor` output, in order.
  static std::vector<double> RmsColumn(const std::string& Out) {
    std::vector<double> rms;
    std::istringstream in(Out);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#' || line.rfind("record", 0) == 0) continue;
      std::istringstream fields(line);
      double record, samples, span, mean, std, value;
      if (fields >> record >> samples >> span >> mean >> std >> value) rms.push_back(value);
    }
    return rms;
  }
};

TEST_F(RecordingFormatsTest, EveryChannelIsReportedUnderItsNameAndUnit) {
  const std::string file = Triaxial("triaxial.csv");
  const auto all = RunVandrel({"monitor", file, "--warning", "5", "--alarm", "10"});
  ASSERT_EQ(all.Code, 0) << all.Err;
  for (const char* head : {"# channel x (g)", "# channel y (g)", "# channel z (g)"})
    EXPECT_NE(all.Out.find(head), std::string::npos) << head << "\n" << all.Out;
  EXPECT_NE(all.Out.find("rms, peak in g"), std::string::npos) << all.Out;
  // A whole number of periods: the RMS of amplitude A is A / sqrt(2).
  const std::vector<double> rms = RmsColumn(all.Out);
  ASSERT_EQ(rms.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(rms[k], (k + 1) / std::sqrt(2.0), 1e-5);

  // By name or by number, one channel alone and no channel heading.
  for (const char* choice : {"y", "2"}) {
    const auto one =
        RunVandrel({"monitor", file, "--warning", "5", "--alarm", "10", "--channel", choice});
    ASSERT_EQ(one.Code, 0) << one.Err;
    EXPECT_EQ(one.Out.find("# channel"), std::string::npos);
    EXPECT_NEAR(RmsColumn(one.Out).at(0), 2 / std::sqrt(2.0), 1e-5);
  }
}

TEST_F(RecordingFormatsTest, MisconfigurationIsRefusedWithTheReason) {
  const std::string file = Triaxial("triaxial.csv", 256);
  const std::string wav = VANDREL_EXAMPLES "/vibration.wav";
  struct TCase {
    std::vector<std::string> Args;
    int Code;
    const char* Err;
  } cases[] = {
      {{"monitor", file, "--warning", "1", "--alarm", "2", "--channel", "w"},
       1,
       "has no channel 'w' (channels: 1 x, 2 y, 3 z)"},
      {{"spectrum", file, "--csv"}, 1, "a CSV table holds one channel, and"},
      {{"monitor", file, "--warning", "1", "--alarm", "2", "--units", "mm/s"},
       1,
       "is in g; --units mm/s contradicts it"},
      {{"monitor", wav, "--warning", "1", "--alarm", "2", "--sensitivity", "4mV/(mm/s)"},
       1,
       "holds fractions of full scale: give --full-scale V"},
      {{"monitor", file, "--warning", "1", "--alarm", "2", "--full-scale", "10"},
       1,
       "is in g, not in fractions of full scale"},
      {{"monitor", VANDREL_EXAMPLE, "--warning", "1", "--alarm", "2", "--block", "64"},
       1,
       "--block, --sample-rate, --full-scale and --sensitivity are for sound files"},
      {{"spectrum", wav, "--channel", "1", "--max-samples", "1000"},
       2,
       "read it in records of --block N samples, or raise --max-samples"},
  };
  for (const TCase& c : cases) {
    const auto r = RunVandrel(c.Args);
    EXPECT_EQ(r.Code, c.Code) << c.Args[0] << " " << c.Args.back() << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
  }
}

// The example WAV file holds the example recording's signal as a data
// recorder writes it: 24-bit fractions of +-10 V from sensors of
// 4 mV/(mm/s), the six records one after another.
TEST_F(RecordingFormatsTest, CalibratedRecorderFileReadsAsTheRecordingInMmPerSecond) {
  const auto info = RunVandrel({"info", VANDREL_EXAMPLES "/vibration.wav", "--block", "2048"});
  ASSERT_EQ(info.Code, 0) << info.Err;
  EXPECT_NE(info.Out.find("channels: 3"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("  1  ch1  FS  4096  12288  3  6  "), std::string::npos) << info.Out;

  const auto wav = RunVandrel({"monitor", VANDREL_EXAMPLES "/vibration.wav", "--channel", "1",
                               "--block", "2048", "--full-scale", "10", "--sensitivity",
                               "4mV/(mm/s)", "--warning", "1.5", "--alarm", "4.5"});
  const auto sgl = RunVandrel(
      {"monitor", VANDREL_EXAMPLE, "--units", "mm/s", "--warning", "1.5", "--alarm", "4.5"});
  ASSERT_EQ(sgl.Code, 4) << sgl.Err;
  EXPECT_EQ(wav.Code, sgl.Code) << wav.Err;
  EXPECT_NE(wav.Out.find("rms, peak in mm/s"), std::string::npos) << wav.Out;
  const std::vector<double> a = RmsColumn(wav.Out), b = RmsColumn(sgl.Out);
  ASSERT_EQ(a.size(), 6u);
  ASSERT_EQ(b.size(), 6u);
  // 24 bits of 10 V at 4 mV/(mm/s): steps of 0.0003 mm/s; the .sgl text
  // keeps five digits.
  for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(a[k], b[k], 2e-4 * b[k] + 1e-3) << k;
}

// What generate writes in each format plays back as the tone it holds: a
// sound file or CSV table in the records of --block, a universal file's
// data set as one record.
TEST_F(RecordingFormatsTest, GeneratedRecordingsPlayBackAsTheirTone) {
  for (const char* ext : {".wav", ".uff", ".csv"}) {
    const std::string out = Path(std::string("tone") + ext);
    const auto g = RunVandrel({"generate", out, "--freq", "50", "--amp", "2", "--length", "4096",
                               "--span", "1", "--records", "2", "--units", "mm/s"});
    ASSERT_EQ(g.Code, 0) << ext << g.Err;
    const auto info = RunVandrel({"info", out});
    ASSERT_EQ(info.Code, 0) << ext << info.Err;
    EXPECT_NE(info.Out.find("  1  signal  mm/s  4096  8192  2  1  "), std::string::npos)
        << info.Out;
    const auto s = RunVandrel({"spectrum", out, "--block", "4096", "--all", "--lines", "1"});
    ASSERT_EQ(s.Code, 0) << ext << s.Err;
    // Both records: the strongest line at 50 Hz, of level 2 mm/s peak.
    std::istringstream lines(s.Out);
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("mm/s peak") == std::string::npos) continue;
      double freq = 0, level = 0;
      std::istringstream(line) >> freq >> level;
      EXPECT_EQ(freq, 50) << line;
      EXPECT_NEAR(level, 2, 1e-4) << line;
      ++found;
    }
    EXPECT_EQ(found, std::string(ext) == ".uff" ? 1 : 2) << s.Out;
  }
}

// filter writes every channel chosen into one file of the recordings
// library's formats, under the input's names and units.
TEST_F(RecordingFormatsTest, FilterKeepsChannelsNamesAndUnits) {
  const std::string in = Triaxial("in.csv", 8192, 4096, 1000);
  const std::string out = Path("out.wav");
  const auto f = RunVandrel(
      {"filter", in, out, "--type", "lowpass", "--centre", "200", "--transition1", "100"});
  ASSERT_EQ(f.Code, 0) << f.Err;
  auto rec = recordings::TRecording::Open(out);
  ASSERT_EQ(rec->ChannelCount(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(rec->Channel(k).Name, std::string(1, "xyz"[k]));
    EXPECT_EQ(rec->Channel(k).Unit, "g");
    EXPECT_EQ(rec->Channel(k).SampleRate, 4096);
    std::vector<float> x(static_cast<size_t>(rec->RecordLength(k, 1)));
    rec->Read(k, 1, x.data());
    // The 1000 Hz tone lies in the stop band: after the filter's start-up
    // nothing of amplitude k + 1 is left.
    double peak = 0;
    for (size_t i = x.size() / 2; i < x.size(); ++i) peak = std::max(peak, std::fabs(double{x[i]}));
    EXPECT_LT(peak, 1e-2 * (k + 1)) << k;
  }
}

// A universal file holding a spectrum beside its time data: the time data
// are played, the spectrum named and passed over; alone, it is refused.
TEST_F(RecordingFormatsTest, ChannelsThatAreNoTimeDataAreNamedAndPassedOver) {
  const std::string spectrum =
      "    -1\n    58\nspectrum\nNONE\nNONE\nNONE\nNONE\n"
      "    2         0    0         0 NONE               1   1 NONE               0   0\n"
      "         2         3         1  0.00000E+00  1.00000E+00  0.00000E+00\n"
      "        18    0    0    0 Frequency            Hz\n"
      "         1    0    0    0 Level                g\n"
      "         0    0    0    0 NONE                 NONE\n"
      "         0    0    0    0 NONE                 NONE\n"
      "  1.00000E+00  2.00000E+00  3.00000E+00\n    -1\n";
  const std::string file = Path("mixed.uff");
  const auto g = RunVandrel({"generate", file, "--length", "1024", "--units", "g"});
  ASSERT_EQ(g.Code, 0) << g.Err;
  std::ofstream(file, std::ios::app) << spectrum;
  const auto r = RunVandrel({"monitor", file, "--warning", "1", "--alarm", "2"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("channel spectrum is not played: holds an auto spectrum (type 2), not "
                       "time samples"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Out.find("channel signal: 1 records"), std::string::npos) << r.Out;

  const auto alone =
      RunVandrel({"monitor", Write("spectrum.uff", spectrum), "--warning", "1", "--alarm", "2"});
  EXPECT_EQ(alone.Code, 2);
  EXPECT_NE(alone.Err.find("no channel can be played (spectrum: holds an auto spectrum"),
            std::string::npos)
      << alone.Err;
}

// Samples that are no numbers are a sensor's fault, not a quiet machine.
TEST_F(RecordingFormatsTest, NonFiniteSamplesAreASensorFault) {
  std::string csv = "time_s,x [mm/s]\n";
  for (int i = 0; i < 64; ++i)
    csv += std::to_string(i / 64.0) + "," + (i == 10 ? "nan" : std::to_string(std::sin(i))) + "\n";
  const auto r = RunVandrel({"monitor", Write("nan.csv", csv), "--warning", "1", "--alarm", "2"});
  EXPECT_NE(r.Code, 0);
  EXPECT_NE(r.Out.find("fault"), std::string::npos) << r.Out << r.Err;
}

}  // namespace
}  // namespace vandrel
