/*
 * Tests for reading and playing ".dat" recordings. Each record is four lines, the third a
 * comma-separated data line: field 2 is the sample count, field 4 the sample interval, fields 7
 * and 8 gain and offset, and the codes follow. Load writes and loads a file, then ProcessRecord
 * plays one record into FPoint. The tests check the samples played, the InputError flag, the
 * point's length and sample time, and the table limit of 2000 records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingFiles.h"

namespace vandrel {
namespace {

using testing::ReaderTest;
using V = std::vector<float>;

class DatTest : public ReaderTest {
 protected:
  DatTest() : ReaderTest("rec.dat") {}
  // A file of one record around DataLine.
  static std::string OneRecord(const std::string& DataLine) {
    // The empty fourth line matters: a record is counted only when some line follows its data
    // line.
    return CrLf({"header", "channel", DataLine, ""});
  }
  // The point filled with a known signal, to see whether a failed record touches it.
  void Prefill() {
    // Length 2 with 42 in the first sample is the fingerprint the failure tests look for after a
    // record is refused.
    FPoint.SetLength(2);
    FPoint.SetSampleTime(9);
    FPoint.TimeSignal()->Data()[0] = 42;
  }
};

TEST_F(DatTest, DataLinePlaysCodesWithGainAndOffset) {
  // Traced: gain 2 and offset 1 give (code - 16384) * 2 + 1, so 16384, 16385, 16383 and 16386 play
  // 1, 3, -1 and 5.
  Load(OneRecord("a,b,4,x,0.001,y,z,2,1,16384,16385,16383,16386"));
  ASSERT_EQ(FReader.RecordCount(), 1);
  // Set beforehand so that the check below shows a record played whole clears the flag.
  FReader.SetInputError(true);
  FReader.ProcessRecord(1);
  EXPECT_FALSE(FReader.InputError());
  EXPECT_EQ(FPoint.Length(), 4);
  EXPECT_EQ(FPoint.SampleTime(), 0.004f);  // 4 * 0.001 rounded to single
  EXPECT_EQ(Samples(FPoint), (V{1, 3, -1, 5}));
  EXPECT_EQ(FReader.FileRecord(), 1);
}

TEST_F(DatTest, FewerCodesThanTheCountPlayZerosForTheRest) {
  // The Part's own case: Length 4, SampleTime 0.004, samples 1, 3, -1, 0.
  Load(OneRecord("a,b,4,x,0.001,y,z,2,1,16384,16385,16383"));
  FReader.ProcessRecord(1);
  EXPECT_TRUE(FReader.InputError());
  EXPECT_EQ(Samples(FPoint), (V{1, 3, -1, 0}));
  EXPECT_EQ(FReader.PlayedCount(), 4);
  EXPECT_EQ(FReader.PlayedSpan(), 0.004f);
  EXPECT_EQ(FPoint.SampleTime(), 0.004f);
}

TEST_F(DatTest, ADataLineCutOffAtTheEndOfTheFileIsReported) {
  // The second record's data line ends the file: it is not counted, and the
  // load says that something was lost.
  const std::string good = "a,b,1,x,1,y,z,1,0,16385";
  // The file ends right after the cut data line, with no line ending, so that record is not
  // counted.
  Load(CrLf({"h", "c", good, "", "h", "c"}) + "a,b,3,x,1,y,z,1,0,163");
  EXPECT_EQ(FReader.RecordCount(), 1);
  EXPECT_TRUE(FReader.InputError());
  FReader.SetInputError(false);
  // The second Load rewrites the same file name, and InputError was reset by hand before it, so
  // the false below comes from this load.
  Load(CrLf({"h", "c", good, "", "h", "c", good, ""}));  // complete: no report
  EXPECT_EQ(FReader.RecordCount(), 2);
  EXPECT_FALSE(FReader.InputError());
}

TEST_F(DatTest, FieldTextIsWhatFollowsItsLastSpace) {
  // The count field is read from the text after its last space, and a fraction rounds half to
  // even.
  const std::pair<const char*, int> cases[] = {
      {"a,b, 4,x,0.001,y,z,2,1,16384,1,2,3,4", 4},
      {"a,b,4 5,x,0.001,y,z,2,1,16384,1,2,3,4", 5},        // reads 5
      {"a b,b,3,x,0.001,y,z,2,1,16384,16384,1 16385", 3},  // last field reads 16385
      {"a,b,2.5,x,0.001,y,z,2,1,16384,1,2,3,4", 2},        // 2.5 rounds to the even 2
  };
  for (auto [line, count] : cases) {
    Load(OneRecord(line));
    FReader.ProcessRecord(1);
    EXPECT_EQ(FReader.PlayedCount(), count) << line;
  }
  // After the last case, code 16384 with gain 2 and offset 1 plays 1.
  EXPECT_EQ(FPoint.TimeSignal()->Data()[0], 1.0f);
}

TEST_F(DatTest, BadLinesSetInputErrorAndLeaveThePointAlone) {
  // Every line here must fail before the point is touched, and must do so without a message box.
  const char* lines[] = {
      "a,b,4,x,0.001,y,z,2,1,16384,",     // ends with ","
      "a,b,4,x,0.001,y,z,2,1,16384 ",     // ends with a space
      "a,b,0,x,0.001,y,z,2,1,16384",      // count 0
      "a,b,-3,x,0.001,y,z,2,1,16384",     // count below 0
      "a,b,1e12,x,0.001,y,z,2,1,16384",   // count beyond any signal
      "a,b,4,x,0.001,y,z,g,1,16384",      // gain is no number
      "a,b,,x,0.001,y,z,2,1,16384",       // count is empty
      "a,b,4,x,0.001,y,z,2,1,16384,?,1",  // a code is no number
      "a,b,4,x,0.001,y,z,2",              // no offset field
      "",
  };
  for (const char* line : lines) {
    Load(OneRecord(line));
    Prefill();
    FReader.SetInputError(false);
    FReader.ProcessRecord(1);
    EXPECT_TRUE(FReader.InputError()) << line;
    EXPECT_EQ(FPoint.Length(), 2) << line;
    EXPECT_EQ(FPoint.TimeSignal()->Data()[0], 42.0f) << line;
  }
  EXPECT_TRUE(FMessages.Messages().empty());
}

TEST_F(DatTest, AtMost12000Fields) {
  // 9 header fields plus 11991 codes make exactly 12000 fields. The second record adds one code,
  // which makes 12001.
  std::string line = "a,b,11991,x,0.001,y,z,1,0";
  for (int i = 0; i < 11991; ++i) line += ",16385";
  Load(OneRecord(line) + CrLf({"h", "c", line + ",16385", ""}));
  ASSERT_EQ(FReader.RecordCount(), 2);
  FReader.ProcessRecord(1);
  EXPECT_FALSE(FReader.InputError());
  // 11991 declared samples give a point of 16384, and the samples past the codes are zero.
  EXPECT_EQ(FPoint.Length(), 16384);
  EXPECT_EQ(FPoint.TimeSignal()->Data()[11990], 1.0f);
  EXPECT_EQ(FPoint.TimeSignal()->Data()[11991], 0.0f);
  FReader.ProcessRecord(2);  // 12001 fields
  EXPECT_TRUE(FReader.InputError());
}

TEST_F(DatTest, ARecordCountsOnlyWhenALineFollowsItsDataLine) {
  const std::pair<int, int> cases[] = {{3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {9, 2}};
  for (auto [lines, records] : cases) {
    std::vector<std::string> text;
    for (int i = 1; i <= lines; ++i)
      text.push_back(i % 4 == 3 ? "a,b,1,x,1,y,z,1,0," + std::to_string(16384 + i) : "t");
    TFileStoring reader;
    TSpectrumPoint point;
    reader.SetMPoint(&point);
    reader.SetFileName(WriteText("n.dat", CrLf(text)));
    reader.LoadFile();
    EXPECT_EQ(reader.RecordCount(), records) << lines;
    EXPECT_EQ(reader.FileRecord(), 1) << lines;
    if (records == 2) {
      reader.ProcessRecord(2);
      EXPECT_FALSE(reader.InputError());
      EXPECT_EQ(point.TimeSignal()->Data()[0], 7.0f);  // line 7
    }
  }
}

TEST_F(DatTest, RecordNumbersWithoutALineSetInputError) {
  Load(OneRecord("a,b,1,x,1,y,z,1,0,16385"));
  // FileRecord takes the requested number even when there is no such record, and every one of
  // these sets InputError.
  for (int k : {0, -1, 2, 2000, 2001, 1 << 30}) {
    FReader.SetInputError(false);
    FReader.ProcessRecord(k);
    EXPECT_TRUE(FReader.InputError()) << k;
    EXPECT_EQ(FReader.FileRecord(), k);
  }
  FReader.ProcessRecord(1);
  EXPECT_FALSE(FReader.InputError());
}

TEST_F(DatTest, MoreRecordsThanTheTableHoldsKeepsTheFirst2000) {
  std::string text;
  // Record k carries code 16384 + k, so with gain 1 and offset 0 it plays k.
  for (int k = 1; k <= 2002; ++k)
    text += CrLf({"h", "c", "a,b,1,x,1,y,z,1,0," + std::to_string(16384 + k), ""});
  Load(text);
  // The two records past the table raise a single message, not one each.
  EXPECT_EQ(FMessages.Messages(), std::vector<std::string>{"The input file format is invalid!"});
  EXPECT_EQ(FReader.RecordCount(), 2000);
  FReader.ProcessRecord(2000);
  EXPECT_FALSE(FReader.InputError());
  EXPECT_EQ(FPoint.TimeSignal()->Data()[0], 2000.0f);

  // Exactly 2000 records fit without a message.
  text.clear();
  for (int k = 1; k <= 2000; ++k) text += CrLf({"h", "c", "a,b,1,x,1,y,z,1,0,16385", ""});
  FMessages.Clear();
  Load(text);
  EXPECT_TRUE(FMessages.Messages().empty());
  EXPECT_EQ(FReader.RecordCount(), 2000);
}

TEST_F(DatTest, SmallRecordingFromTheDataFolder) {
  const std::string dir = VANDREL_TEST_DATA_DIR;
  FReader.SetFileName(dir + "/two_records.dat");
  FReader.SetMPoint(&FPoint);
  FReader.LoadFile();
  ASSERT_EQ(FReader.RecordCount(), 2);
  FReader.ProcessRecord(2);
  EXPECT_FALSE(FReader.InputError());
  EXPECT_EQ(FPoint.Length(), 8);
  EXPECT_FLOAT_EQ(FReader.PlayedSpan(), 0.008f);
  // The point is 8 long and the span is stretched by 8/6, so six values play with two zero samples
  // after them.
  EXPECT_FLOAT_EQ(FPoint.SampleTime(), 0.008f * 8 / 6);
  EXPECT_EQ(Samples(FPoint), (V{0.5f, 1, 0, -0.5f, -1, -1.5f, 0, 0}));
}

}  // namespace
}  // namespace vandrel
