// Every file the host cannot read or write is reported in the package's one
// wording, Cannot <verb> file "<name>". <reason>, with the system's reason for
// the real cause rather than one guess for all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "RecordingInput.h"
#include "SvgPlot.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::host {
namespace {

namespace fs = std::filesystem;

class FileErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vandrel_file_errors_" + std::to_string(::getpid()));
    fs::create_directories(dir / "locked");
    fs::create_directories(dir / "readonly");
    std::ofstream(dir / "locked" / "x.sgl") << "x";
    // The file is written before its folder loses all permissions; in the other order the write
    // itself would fail, and x.sgl could not be reached at all.
    fs::permissions(dir / "locked", fs::perms::none);
    fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
  }
  void TearDown() override {
    // Permissions are restored before remove_all, which could not enter locked or delete from
    // readonly without them.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    fs::permissions(dir / "readonly", fs::perms::owner_all);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(FileErrorsTest, EachCauseNamedInOneWording) {
  TPlot plot;
  plot.Series.push_back({"trace", {0, 1}, {0, 1}});
  const auto open = [](const std::string& f) { CheckInputFile(f); };
  const auto draw = [&plot](const std::string& f) { WritePlotSvg(plot, f); };
  struct TCase {
    const char* What;
    std::string File;
    std::function<void(const std::string&)> Act;
    const char* Verb;
    int Code;
    bool NeedsNonRoot;  // root passes every permission check
  };
  // The first three cases go through CheckInputFile and the last two through WritePlotSvg, so
  // reading and creating are both checked against their own verb.
  const TCase cases[] = {
      {"missing file", (dir / "absent.sgl").string(), open, "open", ENOENT, false},
      {"directory", dir.string(), open, "open", EISDIR, false},
      {"folder without search permission", (dir / "locked" / "x.sgl").string(), open, "open",
       EACCES, true},
      {"plot in a missing folder", (dir / "absent" / "p.svg").string(), draw, "create", ENOENT,
       false},
      {"plot in a read-only folder", (dir / "readonly" / "p.svg").string(), draw, "create", EACCES,
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Root passes the permission checks, so the locked and read-only cases would raise no error
    // and wrongly land in ADD_FAILURE.
    if (c.NeedsNonRoot && ::geteuid() == 0) {
      std::printf("skipped '%s': root passes every permission check\n", c.What);
      continue;
    }
    try {
      c.Act(c.File);
      // Reached only when Act returns without throwing; an exception other than EInOutError leaves
      // the loop and fails the test.
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      // The text and the stored errno are checked together, so a right message with a wrong code
      // also fails.
      EXPECT_EQ(std::string(e.what()), FileErrorText(c.Verb, c.File, c.Code));
      EXPECT_EQ(e.ErrorCode(), c.Code);
    }
  }
}

TEST(FileErrorsReasonTest, NamesTheSystemsText) {
  EXPECT_EQ(Reason(ENOENT), "No such file or directory");
  EXPECT_EQ(Reason(EACCES), "Permission denied");
  EXPECT_EQ(Reason(EISDIR), "Is a directory");
  EXPECT_EQ(Reason(0), "unknown error");
  // The name is quoted as given, space and all, and the system's reason follows after a full stop.
  EXPECT_EQ(FileErrorText("open", "a b", EISDIR), "Cannot open file \"a b\". Is a directory");
}

}  // namespace
}  // namespace vandrel::host
