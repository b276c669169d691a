// Records holding fewer values than their count, in all three formats: the
// values are played, then zeros up to the count, at the record's own span;
// InputError flags that record only and a complete record clears it.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "RecordingFiles.h"

namespace vandrel {
namespace {

using testing::RecordingTest;
using V = std::vector<float>;

class ShortRecordsTest : public RecordingTest {
 protected:
  // The ".dat" data line of a record of Count samples over Count * 0.001 s
  // whose codes give Values (gain 1, offset 0).
  static std::string DatLine(int Count, const V& Values) {
    std::string line = "ch,run," + std::to_string(Count) + ",x,0.001,y,z,1,0";
    for (float v : Values) line += "," + std::to_string(16384 + static_cast<int>(v));
    return line;
  }
  static std::string SglRecord(int Count, const std::string& Span, const std::string& Values) {
    return CrLf({std::to_string(Count), Span, Values, ""});
  }
};

struct TShortCase {
  const char* Name;
  std::string Content;  // the file
  const char* Ext;
  int32_t Record;
  int32_t Count;  // the record's count
  float Span;     // the record's span
  V Values;       // the values the file holds for it
};

// The answer worked out by hand: the values, zeros up to the count, zeros of
// padding up to the next power of two; the padding keeps the interval.
V Expected(const TShortCase& c) {
  V v = c.Values;
  v.resize(static_cast<size_t>(c.Count), 0.0f);
  v.resize(std::bit_ceil(static_cast<uint32_t>(c.Count)), 0.0f);
  return v;
}

TEST_F(ShortRecordsTest, PlayZeroFilledToTheirCountAndFlagThatRecordOnly) {
  const std::string complete = SglRecord(2, "0.5", "7;8");
  auto bin = [](std::vector<std::pair<int32_t, V>> Records, int32_t Announced, size_t Cut) {
    std::string b;
    PutInt(b, Announced);
    for (auto& [count, values] : Records) {
      PutInt(b, count);
      PutFloat(b, 0.5f);
      for (float v : values) PutFloat(b, v);
    }
    b.resize(b.size() - Cut);
    return b;
  };
  const TShortCase cases[] = {
      {"sgl: a value missing", SglRecord(3, "0.5", "1;2") + complete, ".sgl", 1, 3, 0.5f, {1, 2}},
      {"sgl: an empty value line gives n zeros",
       SglRecord(5, "2", "") + complete,
       ".sgl",
       1,
       5,
       2,
       {}},
      {"sgl: the file cut off inside the values",
       complete + "8\r\n0.25\r\n1;2;3",
       ".sgl",
       2,
       8,
       0.25f,
       {1, 2, 3}},
      {"dat: fewer codes than the count",
       CrLf({"h", "c", DatLine(4, {1, 3, -1}), "", "h", "c", DatLine(2, {7, 8}), ""}),
       ".dat",
       1,
       4,
       0.004f,
       {1, 3, -1}},
      {"dat: no code at all",
       CrLf({"h", "c", DatLine(3, {}), "", "h", "c", DatLine(2, {7, 8}), ""}),
       ".dat",
       1,
       3,
       0.003f,
       {}},
      // Two bytes short of the last sample: the record keeps its first two.
      {"bin: the file ends inside a record",
       bin({{2, {7, 8}}, {6, {1, 2, 3}}}, 2, 2),
       ".bin",
       2,
       6,
       0.5f,
       {1, 2}},
      {"bin: the file ends after a record's span",
       bin({{2, {7, 8}}, {5, {}}}, 2, 0),
       ".bin",
       2,
       5,
       0.5f,
       {}},
  };
  for (const TShortCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSpectrumPoint point;
    TFileStoring reader;
    reader.SetMPoint(&point);
    reader.SetFileName(WriteText(std::string("short") + c.Ext, c.Content));
    reader.LoadFile();
    ASSERT_EQ(reader.RecordCount(), 2);
    const int32_t other = 3 - c.Record;  // the complete record 7, 8
    for (int pass = 0; pass < 2; ++pass) {
      reader.ProcessRecord(c.Record);
      EXPECT_TRUE(reader.InputError());
      EXPECT_EQ(Samples(point), Expected(c));
      EXPECT_EQ(reader.PlayedCount(), c.Count);
      EXPECT_EQ(reader.PlayedSpan(), c.Span);
      // The span of the padded signal keeps the record's interval.
      EXPECT_EQ(point.SampleTime(),
                static_cast<float>(static_cast<double>(c.Span) * point.Length() / c.Count));
      reader.ProcessRecord(other);
      EXPECT_FALSE(reader.InputError());  // cleared by the complete record
      EXPECT_EQ(Samples(point), (V{7, 8}));
    }
  }
}

// The count alone never sizes anything while a file is loaded, and a limit
// refuses a record before the point is sized for it.
TEST_F(ShortRecordsTest, MaxSamplesRefusesALargerCountWithAMessage) {
  std::string sgl = SglRecord(1000, "1", "1;2;3") + SglRecord(2, "0.5", "7;8");
  std::string dat =
      CrLf({"h", "c", DatLine(1000, {1, 2, 3}), "", "h", "c", DatLine(2, {7, 8}), ""});
  std::string bin;
  PutInt(bin, 2);
  PutRecord(bin, 1, V(1000, 1.0f));
  PutRecord(bin, 0.5f, {7, 8});
  const std::string refused = "Record 1 declares 1000 samples, more than MaxSamples (999)!";
  for (const auto& [ext, content] : {std::pair{".sgl", sgl}, {".dat", dat}, {".bin", bin}}) {
    SCOPED_TRACE(ext);
    TSpectrumPoint point;
    TFileStoring reader;
    reader.SetMPoint(&point);
    reader.SetMaxSamples(999);
    reader.SetFileName(WriteText(std::string("limit") + ext, content));
    FMessages.Clear();
    reader.LoadFile();
    // Text records are refused when loaded, ".dat" lines when played.
    const bool atLoad = std::string(ext) != ".dat";
    EXPECT_EQ(FMessages.Messages(),
              atLoad ? std::vector<std::string>{refused} : std::vector<std::string>{});
    EXPECT_EQ(reader.RecordCount(), 2);  // the record after it lines up
    FMessages.Clear();
    reader.ProcessRecord(1);
    EXPECT_EQ(FMessages.Messages(),
              std::vector<std::string>{atLoad ? "Invalid file parameter!" : refused.c_str()});
    EXPECT_TRUE(reader.InputError());
    EXPECT_EQ(point.TimeSignal()->Length(), 0);  // never sized for it
    reader.ProcessRecord(2);
    EXPECT_FALSE(reader.InputError());
    EXPECT_EQ(Samples(point), (V{7, 8}));

    // At the limit the record plays, zero-filled where the file is short.
    reader.SetMaxSamples(1000);
    FMessages.Clear();
    reader.LoadFile();
    reader.ProcessRecord(1);
    EXPECT_TRUE(FMessages.Messages().size() <= 1u);  // ".sgl" says it is short
    EXPECT_EQ(reader.PlayedCount(), 1000);
    EXPECT_EQ(point.Length(), 1024);

    // A limit lowered after the load refuses the record when it is played.
    reader.SetMaxSamples(10);
    FMessages.Clear();
    reader.ProcessRecord(1);
    EXPECT_EQ(
        FMessages.Messages(),
        std::vector<std::string>{"Record 1 declares 1000 samples, more than MaxSamples (10)!"});
    EXPECT_EQ(reader.PlayedCount(), 0);
    EXPECT_EQ(point.Length(), 1024);        // untouched
    EXPECT_EQ(reader.RefusedRecords(), 2);  // once at the first load or play, once here
  }
}

}  // namespace
}  // namespace vandrel
