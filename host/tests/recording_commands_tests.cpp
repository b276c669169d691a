// Round trips through the program: what `vandrel generate` writes plays back
// as the generator's own blocks, and `vandrel filter` output read back has
// the tone of the stop band removed and no seams between records.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "vandrel/MeasuringPoint.h"
#include "vandrel/SignalAnalysis.h"
#include "vandrel/SignalAnalysis/SignalGeneration.h"
#include "vandrel/Storing.h"
#include "vandrel/Storing/RecordingWriter.h"
#include "vandrel/testing/TempDirectory.h"

namespace vandrel {
namespace {

class RecordingCommandsTest : public testing::TempDirectoryTest {
 protected:
  // Runs the program with Args (no quoting needed) and answers its exit code.
  int Run(const std::string& Args) const { return testing::RunVandrel(Args).Code; }

  // Every record of File at its own length N (the reader pads to a power
  // of two), joined.
  static std::vector<float> ReadAll(const std::string& File, int32_t N, int32_t& Records,
                                    float& Span) {
    TTimePoint point;
    TFileStoring reader;
    reader.SetMPoint(&point);
    reader.SetFileName(File);
    reader.LoadFile();
    Records = reader.RecordCount();
    std::vector<float> all;
    for (int32_t k = 1; k <= Records; ++k) {
      reader.ProcessRecord(k);
      Span = reader.PlayedSpan();
      all.insert(all.end(), point.TimeSignal()->Data(), point.TimeSignal()->Data() + N);
    }
    return all;
  }
};

struct TGenerateCase {
  const char* Name;
  const char* Extension;
  TSignalType Type;
  std::vector<float> Freq, Amp, Phase, Offset;
  int32_t Length;
  float Span;
  int Records;
  bool RealTime;
};

std::string List(const char* Option, const std::vector<float>& Values) {
  if (Values.empty()) return "";
  std::string s = std::string(" ") + Option + " ";
  for (size_t i = 0; i < Values.size(); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(Values[i]));
    s += (i ? "," : "") + std::string(text);
  }
  return s;
}

TEST_F(RecordingCommandsTest, GeneratedRecordsPlayBackAsTheGeneratorsBlocks) {
  // The command hands the generator the settings as given, whatever the span.
  const TGenerateCase cases[] = {
      {"two sines, continuous",
       ".sgl",
       stSine,
       {50, 120},
       {1, 0.5f},
       {30, 0},
       {0.25f},
       1000,
       0.5f,
       3,
       true},
      {"two sines, continuous",
       ".bin",
       stSine,
       {50, 120},
       {1, 0.5f},
       {30, 0},
       {0.25f},
       1000,
       0.5f,
       3,
       true},
      {"square, every record anew", ".sgl", stSquare, {3}, {2}, {}, {1}, 37, 1, 2, false},
      {"triangle", ".bin", stTriangle, {2.5f}, {0.1f}, {45}, {}, 777, 2, 2, true},
      {"gaussian noise", ".sgl", stGaussNoise, {}, {}, {}, {0, 10}, 512, 2, 2, false},
      {"chirp", ".sgl", stChirp, {10, 200}, {3}, {}, {}, 4096, 2, 1, false},
  };
  const char* typeNames[] = {"sine",     "impuls", "triangle",    "square",    "chirp",
                             "multiply", "delta",  "randomnoise", "gaussnoise"};
  for (const TGenerateCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + c.Extension);
    const std::string file = Path(std::string("gen") + c.Extension);
    char head[512];
    std::snprintf(head, sizeof head, "generate %s --type %s --length %d --span %.9g --records %d%s",
                  file.c_str(), typeNames[c.Type], c.Length, static_cast<double>(c.Span), c.Records,
                  c.RealTime ? " --realtime" : "");
    ASSERT_EQ(Run(head + List("--freq", c.Freq) + List("--amp", c.Amp) + List("--phase", c.Phase) +
                  List("--offset", c.Offset)),
              0);

    int32_t records = 0;
    float span = 0;
    const std::vector<float> read = ReadAll(file, c.Length, records, span);
    ASSERT_EQ(records, c.Records);
    EXPECT_EQ(span, c.Span);

    // The same blocks from the generator itself.
    TTimePoint point;
    point.SetLength(c.Length);
    point.SetSampleTime(c.Span);
    TSignalGeneration g;
    g.SetMPoint(&point);
    g.SetSignalType(c.Type);
    using TSetter = void (TSignalGeneration::*)(float);
    auto set = [&g](const std::vector<float>& V, TSetter A, TSetter B, TSetter C) {
      // One call per given value, in component order (GCC 12's bounds
      // instrumentation miscounts an indexed array of member pointers).
      if (V.size() > 0) (g.*A)(V[0]);
      if (V.size() > 1) (g.*B)(V[1]);
      if (V.size() > 2) (g.*C)(V[2]);
    };
    set(c.Freq, &TSignalGeneration::SetSF1, &TSignalGeneration::SetSF2, &TSignalGeneration::SetSF3);
    set(c.Amp, &TSignalGeneration::SetSA1, &TSignalGeneration::SetSA2, &TSignalGeneration::SetSA3);
    set(c.Phase, &TSignalGeneration::SetSP1, &TSignalGeneration::SetSP2,
        &TSignalGeneration::SetSP3);
    set(c.Offset, &TSignalGeneration::SetDC1, &TSignalGeneration::SetDC2,
        &TSignalGeneration::SetDC3);
    g.SetRealTime(c.RealTime);
    std::vector<float> expected;
    for (int k = 0; k < c.Records; ++k) {
      g.ProcessData();
      ASSERT_FALSE(g.ParameterError());
      const float* d = point.TimeSignal()->Data();
      expected.insert(expected.end(), d, d + c.Length);
    }
    ASSERT_EQ(read.size(), expected.size());
    for (size_t j = 0; j < read.size(); ++j)
      ASSERT_EQ(std::bit_cast<uint32_t>(read[j]), std::bit_cast<uint32_t>(expected[j]))
          << "sample " << j << ": " << read[j] << " for " << expected[j];
  }
}

TEST_F(RecordingCommandsTest, WaveformsRunAtTheirFrequencyInHzForAnySpan) {
  // 10 Hz over half a second in 400 samples: five periods of 80 samples.
  struct Case {
    const char* Type;
    float (*Expected)(int J);  // amplitude 2, offset 1 (the triangle has none)
  };
  // The chirp from 10 to 30 Hz over 2 s in 1600 samples (800 Hz): phase
  // 2 pi (10 t + 5 t^2).
  {
    const std::string file = Path("chirp.bin");
    ASSERT_EQ(Run("generate " + file +
                  " --type chirp --freq 10,30 --amp 2 --offset 1 --length 1600 --span 2"),
              0);
    int32_t records = 0;
    float span = 0;
    const std::vector<float> x = ReadAll(file, 1600, records, span);
    ASSERT_EQ(records, 1);
    EXPECT_EQ(span, 2.0f);
    for (int j = 0; j < 1600; ++j) {
      const double t = j / 800.0;
      ASSERT_NEAR(x[j], 2 * std::sin(2 * M_PI * (10 * t + 5 * t * t)) + 1, 1e-3) << "sample " << j;
    }
  }
  const Case cases[] = {
      {"square", [](int J) { return J % 80 < 40 ? 3.0f : -1.0f; }},
      {"triangle",
       [](int J) {
         const double r = 360.0 * (J % 80) / 80;  // degrees into the period
         return static_cast<float>(r < 90    ? 2 * r / 180 * 2
                                   : r < 270 ? (1 - r / 180) * 2 * 2
                                             : (r / 180 - 2) * 2 * 2);
       }},
      {"sine", [](int J) { return static_cast<float>(2 * std::sin(2 * M_PI * J / 80) + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    const std::string file = Path("wave.bin");
    ASSERT_EQ(Run(std::string("generate ") + file + " --type " + c.Type +
                  " --freq 10 --amp 2 --offset 1 --length 400 --span 0.5"),
              0);
    int32_t records = 0;
    float span = 0;
    const std::vector<float> x = ReadAll(file, 400, records, span);
    ASSERT_EQ(records, 1);
    for (int j = 0; j < 400; ++j) ASSERT_NEAR(x[j], c.Expected(j), 1e-4) << "sample " << j;
  }
}

TEST_F(RecordingCommandsTest, FilterRemovesTheStopBandToneWithoutSeamsBetweenRecords) {
  // 50 Hz and 300 Hz of amplitude 1, 4096 samples per second, four records
  // of one continuous signal; a low-pass filter passing 100 Hz and stopping
  // from 150 Hz by 60 dB.
  const std::string in = Path("two_tone.bin"), out = Path("low.sgl");
  ASSERT_EQ(Run("generate " + in +
                " --freq 50,300 --amp 1,1 --length 4096 --span 1 --records 4 --realtime"),
            0);
  ASSERT_EQ(Run("filter " + in + " " + out + " --type lowpass --centre 100 --transition1 50"), 0);
  int32_t records = 0;
  float span = 0;
  const std::vector<float> x = ReadAll(out, 4096, records, span);
  ASSERT_EQ(records, 4);
  EXPECT_EQ(span, 1.0f);

  // Records 2 to 4 are past the filter's start-up (fewer taps than a
  // record): a steady 50 Hz sine there, seams included. The amplitudes come
  // from a direct transform in double over those three whole seconds.
  const size_t first = 4096, n = 3 * 4096;
  auto amplitude = [&](double F, double& C, double& S) {
    C = S = 0;
    for (size_t j = 0; j < n; ++j) {
      const double w = 2 * M_PI * F * static_cast<double>(j) / 4096;
      C += x[first + j] * std::cos(w);
      S += x[first + j] * std::sin(w);
    }
    C *= 2.0 / n;
    S *= 2.0 / n;
    return std::hypot(C, S);
  };
  double c50 = 0, s50 = 0, c300 = 0, s300 = 0;
  EXPECT_NEAR(amplitude(50, c50, s50), 1.0, 2e-3);
  EXPECT_LT(amplitude(300, c300, s300), 1e-3);
  double worst = 0;
  for (size_t j = 0; j < n; ++j) {
    const double w = 2 * M_PI * 50 * static_cast<double>(j) / 4096;
    worst = std::max(worst, std::abs(x[first + j] - (c50 * std::cos(w) + s50 * std::sin(w))));
  }
  EXPECT_LT(worst, 2e-3);

  // Filtering in place: OUT may be IN.
  ASSERT_EQ(Run("filter " + in + " " + in + " --type highpass --centre 200 --transition2 50"), 0);
  const std::vector<float> h = ReadAll(in, 4096, records, span);
  ASSERT_EQ(records, 4);
  double c = 0, s = 0;
  for (size_t j = 0; j < n; ++j) {
    const double w = 2 * M_PI * 50 * static_cast<double>(j) / 4096;
    c += h[first + j] * std::cos(w);
    s += h[first + j] * std::sin(w);
  }
  EXPECT_LT(std::hypot(c, s) * 2.0 / n, 1e-3);
}

TEST_F(RecordingCommandsTest, ResamplingFilterKeepsItsBandAndTheLevel) {
  // 50 Hz and 300 Hz of amplitude 1 at 1024 Hz, two records of one second;
  // a low-pass filter passing up to 100 Hz and stopping from 150 Hz by 60
  // dB, at U / D times the rate. Record 2 is past the filter's start-up.
  const std::string in = Path("two_tone.bin"), out = Path("resampled.bin");
  ASSERT_EQ(Run("generate " + in +
                " --freq 50,300 --amp 1,1 --length 1024 --span 1 --records 2 --realtime"),
            0);
  struct Case {
    int Up, Down;
  };
  for (const Case c : {Case{4, 1}, Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{1, 1}}) {
    SCOPED_TRACE(::testing::Message() << "up " << c.Up << ", down " << c.Down);
    ASSERT_EQ(
        Run("filter " + in + " " + out + " --type lowpass --centre 100 --transition1 50 --up " +
            std::to_string(c.Up) + " --down " + std::to_string(c.Down)),
        0);
    const int32_t n = 1024 * c.Up / c.Down;
    int32_t records = 0;
    float span = 0;
    const std::vector<float> x = ReadAll(out, n, records, span);
    ASSERT_EQ(records, 2);
    EXPECT_EQ(span, 1.0f);
    auto amplitude = [&](double F) {
      double re = 0, im = 0;
      for (int32_t j = 0; j < n; ++j) {
        const double w = 2 * M_PI * F * j / n;
        re += x[n + j] * std::cos(w);
        im += x[n + j] * std::sin(w);
      }
      return 2 * std::hypot(re, im) / n;
    };
    EXPECT_NEAR(amplitude(50), 1.0, 0.01);
    EXPECT_LT(20 * std::log10(amplitude(300)), -55.0);
  }
}

// The filter runs on from record to record, so record K shown alone is the
// record K of a run over all of them: the records before it warm the filter,
// for spectrum --record K and for a setup's FirstRecord alike.
TEST_F(RecordingCommandsTest, TheFilterIsWarmForTheRecordShown) {
  const std::string in = Path("tones.sgl");
  ASSERT_EQ(Run("generate " + in +
                " --freq 50,300 --amp 1,1 --length 512 --span 0.25 --records 4 --realtime"),
            0);
  const std::string filter = " --csv --filter lowpass --centre 100 --transition1 50";
  auto output = [&](const std::string& Args) {
    const std::string file = Path("out.csv");
    std::system((std::string(VANDREL_PROGRAM) + " " + Args + " >" + file + " 2>/dev/null").c_str());
    std::ifstream f(file);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return text;
  };
  // The rows of record 3 (CSV lines starting "3,").
  auto record3 = [](const std::string& Csv) {
    std::string rows;
    for (size_t at = 0; (at = Csv.find("\n3,", at)) != std::string::npos; ++at)
      rows += Csv.substr(at + 1, Csv.find('\n', at + 1) - at);
    return rows;
  };
  const std::string all = record3(output("spectrum " + in + " --all" + filter));
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(record3(output("spectrum " + in + " --record 3" + filter)), all);
  const std::string form = Path("third.form");
  ASSERT_EQ(Run("save-setup " + form + " spectrum " + in + " --record 3" + filter), 0);
  EXPECT_EQ(record3(output("run " + form)), all);
  // A filter started on record 3 itself (a file of that record alone) gives
  // other values there: the comparison can see a cold filter.
  {
    TTimePoint point;
    TFileStoring reader;
    reader.SetMPoint(&point);
    reader.SetFileName(in);
    reader.LoadFile();
    reader.ProcessRecord(3);
    TRecordingWriter cold(Path("cold.sgl"));
    cold.WriteRecord(point);
    cold.Close();
  }
  std::string alone = output("spectrum " + Path("cold.sgl") + filter);
  for (size_t at = 0; (at = alone.find("\n1,", at)) != std::string::npos; ++at) alone[at + 1] = '3';
  ASSERT_FALSE(record3(alone).empty());
  EXPECT_NE(record3(alone), all);
}

TEST_F(RecordingCommandsTest, FilteredRecordsKeepTheirLength) {
  // Records of 1000 samples, which the reader plays padded to 1024: the
  // filter sees and writes 1000 samples over the record's time span.
  ASSERT_EQ(Run("generate " + Path("in.sgl") + " --length 1000 --span 0.5 --records 2"), 0);
  std::string dat;
  for (int k = 1; k <= 2; ++k) {
    dat +=
        "header\r\nrecord " + std::to_string(k) + "\r\nch1,run, 1000,x,0.0005,y,z,0.000244140625,0";
    for (int j = 0; j < 1000; ++j)
      dat += "," + std::to_string(16384 + static_cast<int>(std::lround(4096 * std::sin(j / 10.0))));
    dat += "\r\nend\r\n";
  }
  std::ofstream(Path("in.dat"), std::ios::binary) << dat;

  for (const char* input : {"in.sgl", "in.dat"}) {
    SCOPED_TRACE(input);
    const std::string out = Path("out.bin");
    ASSERT_EQ(
        Run("filter " + Path(input) + " " + out + " --type lowpass --centre 100 --transition1 100"),
        0);
    std::ifstream bin(out, std::ios::binary);
    int32_t records = 0;
    bin.read(reinterpret_cast<char*>(&records), 4);
    ASSERT_EQ(records, 2);
    for (int k = 0; k < 2; ++k) {
      int32_t n = 0;
      float span = 0;
      bin.read(reinterpret_cast<char*>(&n), 4);
      bin.read(reinterpret_cast<char*>(&span), 4);
      EXPECT_EQ(n, 1000);
      EXPECT_EQ(span, 0.5f);
      bin.seekg(4 * n, std::ios::cur);
    }
    EXPECT_EQ(bin.peek(), std::char_traits<char>::eof());
  }
}

TEST_F(RecordingCommandsTest, FailuresWriteNothing) {
  const std::string out = Path("out.sgl");
  EXPECT_EQ(Run("generate " + out + " --type gaussnoise --amp 0 --offset 0"), 3);
  EXPECT_EQ(Run("filter " + Path("missing.sgl") + " " + out +
                " --type lowpass --centre 10 --transition1 5"),
            2);
  ASSERT_EQ(Run("generate " + Path("in.sgl") + " --length 1000 --span 1"), 0);
  // A band beyond the Nyquist frequency of 500 Hz, and a length that a
  // decimation by 3 does not divide.
  EXPECT_EQ(
      Run("filter " + Path("in.sgl") + " " + out + " --type lowpass --centre 480 --transition1 50"),
      1);
  EXPECT_EQ(Run("filter " + Path("in.sgl") + " " + out +
                " --type lowpass --centre 50 --transition1 50 --down 3"),
            1);
  // Misconfigurations: no filter type; a pass band above the Nyquist
  // frequency of 250 Hz after the decimation; a tone above 500 Hz.
  EXPECT_EQ(Run("filter " + Path("in.sgl") + " " + out + " --centre 50 --transition1 50"), 1);
  EXPECT_EQ(Run("filter " + Path("in.sgl") + " " + out +
                " --type lowpass --centre 300 --transition1 50 --down 2"),
            1);
  EXPECT_EQ(Run("generate " + out + " --freq 600 --length 1000"), 1);
  EXPECT_FALSE(std::filesystem::exists(out));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(FDir))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"in.sgl"});
}

}  // namespace
}  // namespace vandrel
