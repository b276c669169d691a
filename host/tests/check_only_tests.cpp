// RunProgram in CheckOnly mode, as a fuzzing harness calls it: the
// program's own answer to every usage error, exSuccess where the program
// would start its work, and no file opened or written on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Program.h"
#include "vandrel/testing/TempDirectory.h"

namespace vandrel::host {
namespace {

// Runs in a fresh directory of its own, holding a FIFO "endless.sgl": a
// check that opened it would wait for a writer for ever, so an alarm ends
// the test instead.
class HostCheckOnlyTest : public testing::TempDirectoryTest {
 protected:
  void SetUp() override {
    TempDirectoryTest::SetUp();
    FPrevious = std::filesystem::current_path();
    std::filesystem::current_path(FDir);
    ASSERT_EQ(mkfifo("endless.sgl", 0600), 0);
    alarm(300);
  }
  void TearDown() override {
    alarm(0);
    std::filesystem::current_path(FPrevious);
    TempDirectoryTest::TearDown();
  }

  // The program's exit code and standard error for Args, run in FDir.
  static int RunProgramProcess(const std::vector<std::string>& Args, std::string& Errors) {
    const std::filesystem::path errors =
        std::filesystem::temp_directory_path() / ("vandrel_check_err_" + std::to_string(getpid()));
    std::string command = "timeout 60 '" + std::string(VANDREL_PROGRAM) + "'";
    for (const std::string& a : Args) command += " '" + a + "'";
    command += " >/dev/null 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errors);
    Errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(errors);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The exit code and standard error of Args checked in-process.
  static int Check(const std::vector<std::string>& Args, std::string& Errors) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = RunProgram(Args, TRunMode::CheckOnly);
    ::testing::internal::GetCapturedStdout();
    Errors = ::testing::internal::GetCapturedStderr();
    return code;
  }

  std::filesystem::path FPrevious;
};

std::string Show(const std::vector<std::string>& Args) {
  std::string s = "vandrel";
  for (const std::string& a : Args) s += " " + a;
  return s;
}

const std::string kExample = VANDREL_EXAMPLE;
const std::string kNotARecording =
    (std::filesystem::path(VANDREL_EXAMPLE).parent_path() / "bearing.form").string();

TEST_F(HostCheckOnlyTest, AnswersAsTheProgramUpToItsWork) {
  struct TCase {
    std::vector<std::string> Args;
    int Program, CheckOnly;
  };
  const TCase cases[] = {
      // Command lines the program acts on.
      {{"--help"}, 0, 0},
      {{"--version"}, 0, 0},
      {{"monitor", "--help"}, 0, 0},
      {{"spectrum", "--demo", "--window", "hann", "--lines", "3", "--db=relative"}, 0, 0},
      {{"spectrum", kExample, "--record", "6", "--filter", "lowpass", "--centre", "100",
        "--transition1", "30", "--csv"},
       0,
       0},
      {{"monitor", kExample, "--warning", "100", "--alarm", "200", "--indicator", "band", "--band",
        "10,500", "--iso", "2/rigid", "--units", "mm/s"},
       0,
       0},
      {{"generate", "tone.sgl", "--length", "64", "--records", "2", "--freq", "5,7"}, 0, 0},
      {{"filter", kExample, "low.bin", "--type", "lowpass", "--centre", "100", "--transition1",
        "50"},
       0,
       0},
      {{"save-setup", "kept.form", "spectrum", kExample, "--all", "--window", "hann"}, 0, 0},
      {{"spectrum", kExample, "--record", "2", "--max-samples", "2048"}, 0, 0},
      // Usage errors, the program's message and all.
      {{}, 1, 1},
      {{"frobnicate"}, 1, 1},
      {{"palette", "--colour"}, 1, 1},
      {{"palette", "--bitmaps"}, 1, 1},
      {{"spectrum"}, 1, 1},
      {{"spectrum", "--demo", "--csv", "--json"}, 1, 1},
      {{"spectrum", "--demo", "--window=kaiser"}, 1, 1},
      {{"spectrum", "--demo", "--lines"}, 1, 1},
      {{"spectrum", "--demo", "--type", "real"}, 1, 1},
      {{"spectrum", "--demo", "--filter", "bandpass", "--centre", "100", "--transition1", "10"},
       1,
       1},
      {{"spectrum", kExample, "--filter", "lowpass", "--centre", "100", "--transition1", "10",
        "--attenuation", "200"},
       1,
       1},
      {{"monitor", kExample, "--warning", "2", "--alarm", "1"}, 1, 1},
      {{"monitor", kExample, "--warning", "1"}, 1, 1},
      {{"monitor", kNotARecording, "--warning", "1", "--alarm", "2"}, 1, 1},
      {{"filter", kExample, "out.dat", "--type", "lowpass", "--centre", "10", "--transition1", "5"},
       1,
       1},
      {{"filter", kExample, "out.sgl", "--type", "lowpass", "--centre", "-5", "--transition1", "5"},
       1,
       1},
      {{"generate", "big.sgl", "--length", "99999999999"}, 1, 1},
      {{"generate", "high.sgl", "--freq", "40", "--length", "64"}, 1, 1},
      {{"filter", kExample, "low.bin", "--centre", "100", "--transition1", "50"}, 1, 1},
      {{"generate", "many.bin", "--records", "10000"}, 1, 1},
      {{"save-setup", "demo.form", "spectrum", "--demo"}, 1, 1},
      {{"save-setup", "alone.form"}, 1, 1},
      {{"run"}, 1, 1},
      {{"run", "a.form", "b.form"}, 1, 1},
      {{"monitor", kExample, "--warning", "1", "--alarm", "2", "--max-samples", "0"}, 1, 1},
      {{"filter", kExample, "low.sgl", "--type", "lowpass", "--centre", "10", "--transition1", "5",
        "--max-samples", "268435457"},
       1,
       1},
      {{"spectrum", "--demo", "--max-samples", "64"}, 1, 1},
      {{"run", "a.form", "--max-samples", "x"}, 1, 1},
      // Files are left to the work: missing ones and those that are not
      // regular files (the FIFO) pass the check.
      {{"spectrum", "/nonexistent.sgl"}, 2, 0},
      {{"monitor", "endless.sgl", "--warning", "1", "--alarm", "2"}, 2, 0},
      {{"filter", "endless.sgl", "out.sgl", "--type", "lowpass", "--centre", "10", "--transition1",
        "5"},
       2,
       0},
      {{"run", "endless.sgl"}, 2, 0},
      {{"save-setup", "fifo.form", "spectrum", "endless.sgl"}, 2, 0},
      // The program finds the file missing before it looks at the name.
      {{"spectrum", "/nonexistent.txt"}, 2, 1},
      // What the file or the signal decides.
      {{"spectrum", kExample, "--record", "7"}, 1, 0},
      {{"spectrum", "--demo", "--filter", "lowpass", "--centre", "3000", "--transition1", "10"},
       1,
       0},
      {{"filter", kExample, "low.bin", "--type", "lowpass", "--centre", "1500", "--transition1",
        "100", "--down", "2"},
       1,
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Show(c.Args));
    std::string programErrors, checkErrors;
    EXPECT_EQ(RunProgramProcess(c.Args, programErrors), c.Program) << programErrors;
    EXPECT_EQ(Check(c.Args, checkErrors), c.CheckOnly) << checkErrors;
    if (c.Program == 1 && c.CheckOnly == 1) {
      EXPECT_EQ(checkErrors, programErrors);
    }
    if (c.CheckOnly == 0) {
      EXPECT_EQ(checkErrors, "");
    }
  }
}

TEST_F(HostCheckOnlyTest, WritesNoFile) {
  const std::string bitmaps = (FDir / "bitmaps").string();
  const std::vector<std::vector<std::string>> lines = {
      {"spectrum", "--demo", "--plot", "demo.svg"},
      {"spectrum", kExample, "--all", "--waterfall", "--plot", (FDir / "all.svg").string()},
      {"spectrum", "endless.sgl", "--plot", "endless.svg"},
      {"monitor", kExample, "--warning", "1", "--alarm", "2", "--plot", "monitor.svg"},
      {"generate", "tone.sgl", "--length", "1024", "--records", "3"},
      {"generate", (FDir / "tone.bin").string()},
      {"filter", kExample, "low.sgl", "--type", "lowpass", "--centre", "100", "--transition1",
       "50"},
      {"save-setup", "kept.form", "spectrum", kExample, "--record", "2"},
      {"save-setup", (FDir / "fifo.form").string(), "endless.sgl"},
      {"run", "endless.sgl"},
      {"palette", "--bitmaps", bitmaps},
  };
  for (const std::vector<std::string>& args : lines) {
    SCOPED_TRACE(Show(args));
    std::string errors;
    EXPECT_EQ(Check(args, errors), 0) << errors;
  }
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(FDir))
    left.insert(e.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"endless.sgl"});

  // The names reach the work in Run mode: the same plot is written there.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunProgram({"spectrum", "--demo", "--plot", "demo.svg"}), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::filesystem::is_regular_file(FDir / "demo.svg"));
}

}  // namespace
}  // namespace vandrel::host
