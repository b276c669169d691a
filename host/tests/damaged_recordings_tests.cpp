// Damaged and short recordings through the four commands that play them:
// spectrum, monitor, filter and run play them by one rule. Each case names
// the records shown (with their sample counts), the exit code and the
// diagnostics, which are the same for every command once the command's name
// and the file's are taken out. The zero-filled record's values are checked
// against a closed form, and the peak memory of every run is measured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "vandrel/Storing.h"
#include "vandrel/testing/TempDirectory.h"

namespace vandrel {
namespace {

// A sanitizer's runtime alone keeps some 50 MB resident in the program it
// instruments: the memory bounds hold for the program as it is shipped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

class DamagedRecordingsTest : public testing::TempDirectoryTest {
 protected:
  using TRun = testing::TProgramRun;
  TRun Run(const std::vector<std::string>& Args) const { return testing::RunVandrel(Args); }
};

// The records a command showed, with their sample counts: spectrum and run
// name them in a header line, monitor in a table row; filter writes them.
std::map<int, int> Shown(const std::string& Command, const std::string& Out,
                         const std::string& Written) {
  std::map<int, int> shown;
  if (Command == "filter") {
    if (!std::filesystem::exists(Written)) return shown;
    TTimePoint point;
    TFileStoring reader;
    reader.SetMPoint(&point);
    reader.SetFileName(Written);
    reader.LoadFile();
    for (int k = 1; k <= reader.RecordCount(); ++k) {
      reader.ProcessRecord(k);
      shown[k] = reader.PlayedCount();
    }
    return shown;
  }
  const std::regex header(Command == "monitor" ? "^ *([0-9]+) +([0-9]+) .*"
                                               : "^#.* record ([0-9]+): ([0-9]+) samples.*");
  std::istringstream in(Out);
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, header)) shown[std::stoi(m[1])] = std::stoi(m[2]);
  return shown;
}

// The diagnostics without the command's name and with FILE for the
// recording's path; the filter's own lines (its design, the output not
// written) are left out.
std::vector<std::string> Diagnostics(const std::string& Command, const std::string& Err,
                                     const std::string& File) {
  std::vector<std::string> lines;
  std::istringstream in(Err);
  const std::string prefix = "vandrel " + Command + ": ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
    for (size_t at; (at = line.find(File)) != std::string::npos;)
      line.replace(at, File.size(), "FILE");
    if (line.find(" filter, centre ") != std::string::npos ||
        line.find("nothing written") != std::string::npos)
      continue;
    lines.push_back(line);
  }
  return lines;
}

struct TDamageCase {
  const char* Name;
  std::string File;               // the recording's name in the fixture folder
  std::vector<std::string> Args;  // given to every command
  int Code;
  std::map<int, int> Shown;  // record -> samples, for spectrum, monitor and run
  bool Written;              // filter writes the records shown
  std::vector<std::string> Diagnostics;
};

TEST_F(DamagedRecordingsTest, EveryCommandPlaysDamagedAndShortFilesByOneRule) {
  // Records of 8 samples over 1 s; a short one holds 1, 2, 3 of its 8.
  const std::string whole = "8\r\n1\r\n1;-1;2;-2;1;-1;2;-2\r\n\r\n";
  const std::string shortOne = "8\r\n1\r\n1;2;3\r\n\r\n";
  Write("whole.sgl", whole + whole);
  Write("short.sgl", whole + shortOne + whole);
  Write("cut.sgl", whole + "8\r\n1\r\n1;2;3");  // the file ends inside the values
  Write("zero_count.sgl", whole + "0\r\n1\r\n\r\n\r\n" + whole);
  Write("sixteen.sgl", whole + "16\r\n2\r\n1;2\r\n\r\n" + whole);
  Write("claim.sgl", "199999999\r\n1\r\n1;2;3\r\n\r\n");  // 23 bytes
  const std::string datWhole =
      "ch,run,8,x,0.125,y,z,1,0,16385,16383,16386,16382,16385,16383,16386,16382";
  Write("sixteen.dat", "h\r\nc\r\n" + datWhole +
                           "\r\nend\r\nh\r\nc\r\nch,run,16,x,0.125,y,z,1,0\r\nend\r\nh\r\nc\r\n" +
                           datWhole + "\r\nend\r\n");
  Write("short.dat", "h\r\nc\r\n" + datWhole + "\r\nend\r\nh\r\nc\r\nch,run,8,x,0.125,y,z,1,0," +
                         "16385,16386,16387\r\nend\r\n");
  {
    std::string b;
    auto put = [&b](int32_t V) { b.append(reinterpret_cast<const char*>(&V), 4); };
    auto putf = [&b](float V) { b.append(reinterpret_cast<const char*>(&V), 4); };
    put(3);
    put(8);
    putf(1);
    for (float v : {1, -1, 2, -2, 1, -1, 2, -2}) putf(v);
    put(8);
    putf(1);
    for (float v : {1, 2, 3}) putf(v);  // and the file ends
    Write("truncated.bin", b);
  }
  const std::string damaged2 =
      "FILE is damaged (a record is short or unreadable); it holds 2 readable records, a short "
      "one played zero-filled to its count";
  const std::string damaged3 =
      "FILE is damaged (a record is short or unreadable); it holds 3 readable records, a short "
      "one played zero-filled to its count";
  const std::string short2 =
      "record 2 holds fewer values than its count of 8; the missing ones are played as zeros";
  const TDamageCase cases[] = {
      {"whole", "whole.sgl", {}, 0, {{1, 8}, {2, 8}}, true, {}},
      {"short .sgl record",
       "short.sgl",
       {},
       2,
       {{1, 8}, {2, 8}, {3, 8}},
       true,
       {"The input file format is invalid!", damaged3, short2}},
      {"cut .sgl file",
       "cut.sgl",
       {},
       2,
       {{1, 8}, {2, 8}},
       true,
       {"The input file format is invalid!", damaged2, short2}},
      {"short .dat record", "short.dat", {}, 2, {{1, 8}, {2, 8}}, true, {short2}},
      {"truncated .bin file", "truncated.bin", {}, 2, {{1, 8}, {2, 8}}, true, {damaged2, short2}},
      {"unplayable record",
       "zero_count.sgl",
       {},
       3,
       {{1, 8}, {3, 8}},
       false,
       {"Invalid file parameter!", "record 2 skipped"}},
      {"record above --max-samples",
       "sixteen.sgl",
       {"--max-samples", "8"},
       2,
       {{1, 8}, {3, 8}},
       false,
       {"Record 2 declares 16 samples, more than MaxSamples (8)!",
        "a record may declare at most 8 samples; --max-samples N raises the limit (up to "
        "268435456)",
        damaged3, "Invalid file parameter!", "record 2 skipped"}},
      {".dat record above --max-samples (refused when played)",
       "sixteen.dat",
       {"--max-samples", "8"},
       2,
       {{1, 8}, {3, 8}},
       false,
       {"Record 2 declares 16 samples, more than MaxSamples (8)!",
        "a record may declare at most 8 samples; --max-samples N raises the limit (up to "
        "268435456)",
        "record 2 skipped"}},
      {"23 bytes declaring 199,999,999 values",
       "claim.sgl",
       {},
       2,
       {},
       false,
       {"Record 1 declares 199999999 samples, more than MaxSamples (67108864)!",
        "a record may declare at most 67108864 samples; --max-samples N raises the limit (up to "
        "268435456)",
        "FILE: the file is damaged, no record to play"}},
  };
  for (const TDamageCase& c : cases) {
    const std::string file = Path(c.File);
    const std::string form = Path("setup.form");
    const std::string written = Path("filtered.sgl");
    ASSERT_EQ(Run({"save-setup", form, "spectrum", file, "--all"}).Code, 0) << c.Name;
    for (const std::string command : {"spectrum", "monitor", "filter", "run"}) {
      SCOPED_TRACE(std::string(c.Name) + ", " + command);
      std::filesystem::remove(written);
      std::vector<std::string> args{command};
      if (command == "spectrum") args.insert(args.end(), {file, "--all"});
      if (command == "monitor")
        args.insert(args.end(), {file, "--warning", "100", "--alarm", "200"});
      if (command == "filter")
        args.insert(args.end(),
                    {file, written, "--type", "lowpass", "--centre", "1", "--transition1", "1"});
      if (command == "run") args.push_back(form);
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      const TRun r = Run(args);
      EXPECT_EQ(r.Code, c.Code) << r.Err;
      const std::map<int, int> none;
      EXPECT_EQ(Shown(command, r.Out, written), command != "filter" || c.Written ? c.Shown : none)
          << r.Out;
      EXPECT_EQ(Diagnostics(command, r.Err, file), c.Diagnostics) << r.Err;
      // Nothing in these files asks for more than a few kilobytes honestly:
      // the program stays within 10 MB whatever a count claims.
      if (kMemoryMeasured) {
        EXPECT_LT(r.PeakKiB, 10 * 1024);
      }
    }
  }
}

// The zero-filled record's values, graded by monitor, against the closed
// form of its samples 1, 2, 3 and five zeros: mean 6/8, RMS sqrt(14/8).
TEST_F(DamagedRecordingsTest, AShortRecordIsGradedWithItsZeros) {
  const std::string file = Write("short.sgl", "8\r\n1\r\n1;2;3\r\n\r\n");
  const TRun r = Run({"monitor", file, "--warning", "100", "--alarm", "200"});
  EXPECT_EQ(r.Code, 2);
  const std::regex row("^ +1 +8 +1 +([-0-9.e+]+) +([-0-9.e+]+) +([-0-9.e+]+) .*");
  std::istringstream in(r.Out);
  std::smatch m;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_match(line, m, row)) continue;
    found = true;
    EXPECT_NEAR(std::stod(m[1]), 6.0 / 8, 1e-6);
    EXPECT_NEAR(std::stod(m[3]), std::sqrt(14.0 / 8), 1e-5);
  }
  EXPECT_TRUE(found) << r.Out;
}

// The limit is what keeps the memory down, and the measure sees it: with the
// limit raised, a 23-byte record declaring 4,000,000 values is played
// zero-filled into a point of 2^22 samples (16 MiB of signal alone).
TEST_F(DamagedRecordingsTest, ARaisedLimitLetsTheCountSizeThePoint) {
  const std::string file = Write("claim.sgl", "4000000\r\n1\r\n1;2;3\r\n\r\n");
  const TRun refused = Run({"spectrum", file, "--max-samples", "1000000"});
  const TRun raised = Run({"spectrum", file, "--max-samples", "4000000"});
  EXPECT_EQ(refused.Code, 2);
  EXPECT_NE(refused.Err.find("Record 1 declares 4000000 samples, more than MaxSamples (1000000)!"),
            std::string::npos)
      << refused.Err;
  if (kMemoryMeasured) {
    EXPECT_LT(refused.PeakKiB, 10 * 1024);
  }
  EXPECT_EQ(raised.Code, 2);
  EXPECT_NE(raised.Out.find("record 1: 4000000 samples over 1 s, zero-padded to 4194304"),
            std::string::npos)
      << raised.Out;
  EXPECT_GT(raised.PeakKiB, 16 * 1024);
}

}  // namespace
}  // namespace vandrel
