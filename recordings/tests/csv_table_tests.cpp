// CSV tables: what exporters write is read (separators, decimal commas,
// quoted headers with units, time columns and date-times, BOM and CR LF),
// what cannot be a table is refused with its line and column, and the
// writer's tables read back bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "vandrel/platform/Exceptions.h"
#include "vandrel/recordings/ChannelWriter.h"
#include "vandrel/recordings/Recording.h"
#include "vandrel/testing/RandomVectors.h"
#include "vandrel/testing/TempDirectory.h"

namespace vandrel::recordings {
namespace {

using vandrel::testing::TempDirectoryTest;

// One table to read and all that the reader must make of it: Text is the file's contents,
// SampleRate goes into TOpenOptions, and the remaining fields are what Format() and each channel
// must then report.
struct TReadCase {
  const char* Name;
  std::string Text;
  double SampleRate;  // given by the caller; 0: from the time column
  std::string Format;
  std::vector<std::string> Names;
  std::vector<std::string> Units;
  // The rate each channel must report, exactly: from the time column's step or, without one, the
  // rate given.
  double Rate;
  double Start;
  std::string Time;
  std::vector<std::vector<double>> Values;  // per channel
};

// Rates come from the stamps' step: "0,5" then "0,75" steps 0.25 s, so 4 Hz, with Start 0.5; "time
// [ms]" steps 0.5 ms, so 2000 Hz; the tab table steps 0.5 s from 10, so 2 Hz with Start 10.
// Date-time stamps leave Start at 0 and put the first stamp, fraction included, into Time. A
// one-column table whose values use a comma is reported as ';' separated with a decimal comma.
const TReadCase kReadCases[] = {
    {"Comma",
     "time,a,b\n0,1,2\n0.001,3,4\n0.002,5,6\n",
     0,
     "CSV, ',' separated, time column \"time\"",
     {"a", "b"},
     {"", ""},
     1000,
     0,
     "",
     {{1, 3, 5}, {2, 4, 6}}},
    {"SemicolonDecimalComma",
     "Time (s);Accel X [g];speed (rpm)\n0,5;1,25;-3\n0,75;-0,5;1e3\n",
     0,
     "CSV, ';' separated, decimal comma, time column \"Time (s)\"",
     {"Accel X", "speed"},
     {"g", "rpm"},
     4,
     0.5,
     "",
     {{1.25, -0.5}, {-3, 1000}}},
    {"TabWithPoints",
     "t\tx\n10\t0.1\n10.5\t0.2\n11\t0.3\n",
     0,
     "CSV, tab separated, time column \"t\"",
     {"x"},
     {""},
     2,
     10,
     "",
     {{0.1, 0.2, 0.3}}},
    {"OneColumnDecimalComma",
     "v [mm/s]\n1,5\n-2,25\n",
     100,
     "CSV, ';' separated, decimal comma, no time column",
     {"v"},
     {"mm/s"},
     100,
     0,
     "",
     {{1.5, -2.25}}},
    {"QuotedHeaders",
     "\"time [s]\",\"Accel X, filtered [g]\",\"say \"\"hi\"\" (V)\"\n0,1,2\n0.5,3,4\n",
     0,
     "CSV, ',' separated, time column \"time [s]\"",
     {"Accel X, filtered", "say \"hi\""},
     {"g", "V"},
     2,
     0,
     "",
     {{1, 3}, {2, 4}}},
    {"TimeInMilliseconds",
     "time [ms],a\n0,1\n0.5,2\n1,3\n",
     0,
     "CSV, ',' separated, time column \"time [ms]\"",
     {"a"},
     {""},
     2000,
     0,
     "",
     {{1, 2, 3}}},
    {"TimeColumnNotFirst",
     "a,timestamp,b\n1,0,2\n3,0.25,4\n",
     0,
     "CSV, ',' separated, time column \"timestamp\"",
     {"a", "b"},
     {"", ""},
     4,
     0,
     "",
     {{1, 3}, {2, 4}}},
    {"SampleRateAgreeing",
     "time_s,a\n0,1\n0.001,2\n",
     1000,
     "CSV, ',' separated, time column \"time_s\"",
     {"a"},
     {""},
     1000,
     0,
     "",
     {{1, 2}}},
    {"IsoStamps",
     "timestamp;p [bar]\n2026-03-14T09:26:53.125;1\n2026-03-14T09:26:53.375;2\n"
     "2026-03-14T09:26:53.625;3\n",
     0,
     "CSV, ';' separated, time column \"timestamp\" (date and time)",
     {"p"},
     {"bar"},
     4,
     0,
     "2026-03-14T09:26:53.125",
     {{1, 2, 3}}},
    {"IsoStampsWithSpaceOverMidnight",
     "Time,x\n2026-12-31 23:59:59.5,1\n2027-01-01 00:00:00.0,2\n2027-01-01 00:00:00.5,3\n",
     0,
     "CSV, ',' separated, time column \"Time\" (date and time)",
     {"x"},
     {""},
     2,
     0,
     "2026-12-31T23:59:59.5",
     {{1, 2, 3}}},
    {"BomCrLfNoFinalNewline",
     "\xEF\xBB\xBFtime,a\r\n0,1\r\n0.1,2\r\n0.2,3",
     0,
     "CSV, ',' separated, time column \"time\"",
     {"a"},
     {""},
     10,
     0,
     "",
     {{1, 2, 3}}},
    {"BlankLinesAtEnd",
     "time,a\n0,1\n1,2\n\n  \n\r\n",
     0,
     "CSV, ',' separated, time column \"time\"",
     {"a"},
     {""},
     1,
     0,
     "",
     {{1, 2}}},
    {"NoHeaderNamesColumns",
     "1,2\n3,4\n",
     50,
     "CSV, ',' separated, no header row, no time column",
     {"ch1", "ch2"},
     {"", ""},
     50,
     0,
     "",
     {{1, 3}, {2, 4}}},
    {"NonFiniteValuesAndSpaces",
     "time , a\n0 , nan\n1 , -inf\n2 , +1.5\n",
     0,
     "CSV, ',' separated, time column \"time\"",
     {"a"},
     {""},
     1,
     0,
     "",
     {{std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(), 1.5}}},
};

// Lets gtest print a failing case by its name instead of dumping the struct.
void PrintTo(const TReadCase& C, std::ostream* Os) {
  *Os << C.Name;
}

// TempDirectoryTest supplies Write, Path, Contents and FDir; the parameter is one row of
// kReadCases.
class CsvRead : public TempDirectoryTest, public ::testing::WithParamInterface<TReadCase> {};

TEST_P(CsvRead, ReadsTheTableAsWritten) {
  const TReadCase& c = GetParam();
  TOpenOptions options;
  options.SampleRate = c.SampleRate;
  // Write puts the text into the test's directory and hands back the path that Open takes.
  const auto r = TRecording::Open(Write("table.csv", c.Text), options);
  EXPECT_EQ(r->Format(), c.Format);
  // Asserted, since the loop below indexes Names, Units and Values by channel.
  ASSERT_EQ(r->ChannelCount(), static_cast<int>(c.Names.size()));
  for (int k = 0; k < r->ChannelCount(); ++k) {
    SCOPED_TRACE("channel " + std::to_string(k));
    const TChannel& ch = r->Channel(k);
    EXPECT_EQ(ch.Name, c.Names[k]);
    EXPECT_EQ(ch.Unit, c.Units[k]);
    // Compared exactly: 1000 must come out as 1000, not as a nearby double.
    EXPECT_EQ(ch.SampleRate, c.Rate);
    EXPECT_EQ(ch.Start, c.Start);
    EXPECT_EQ(ch.Time, c.Time);
    const std::vector<double>& want = c.Values[k];
    // Length must match before the vectors sized from want are compared element by element.
    ASSERT_EQ(ch.Length, static_cast<int64_t>(want.size()));
    std::vector<double> x, re, im;
    r->ReadValues(k, x, re, im);
    ASSERT_EQ(re.size(), want.size());
    int64_t nonFinite = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      // NaN never equals NaN, so it is matched by kind alone.
      if (std::isnan(want[i])) {
        EXPECT_TRUE(std::isnan(re[i]));
      } else {
        EXPECT_EQ(re[i], want[i]) << "value " << i;  // the text's double, exactly
      }
      // The abscissa is even: for the tab table, value 1 stands at 10 + 1 / 2 = 10.5 s.
      EXPECT_DOUBLE_EQ(x[i], c.Start + static_cast<double>(i) / c.Rate);
      // Read's answer must equal this count; the case with "nan" and "-inf" expects 2.
      nonFinite += !std::isfinite(want[i]);
    }
    // With BlockLength 0 the whole channel is record 1, so one read fills the buffer.
    std::vector<float> samples(want.size());
    EXPECT_EQ(r->Read(k, 1, samples.data()), nonFinite);
    for (size_t i = 0; i < want.size(); ++i)
      if (std::isfinite(want[i])) {
        // The float sample must be the double value narrowed, so no second parse may differ from
        // the first.
        EXPECT_EQ(samples[i], static_cast<float>(want[i]));
      }
  }
}

// Each case becomes a test named after its Name.
INSTANTIATE_TEST_SUITE_P(Tables, CsvRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// One text the reader must refuse, and the options it is opened with.
struct TRefusalCase {
  const char* Name;
  std::string Text;
  double SampleRate;
  // 0 means no limit; only the last case sets one.
  int64_t MaxSamples;
  std::vector<std::string> Says;  // parts of the message, after "FILE: "
};

const TRefusalCase kRefusalCases[] = {
    {"EmptyFile", "", 0, 0, {"empty file"}},
    {"OnlyBlankLines", "\xEF\xBB\xBF\r\n\n", 0, 0, {"empty file"}},
    {"HeaderOnly", "time,a\n", 0, 0, {"header but no rows"}},
    {"NoTimeColumnNoRate", "a,b\n1,2\n", 0, 0, {"no time column; give the sample rate"}},
    {"OnlyTimeColumn", "time\n0\n1\n", 0, 0, {"no column besides the time column"}},
    {"TextInNumberField",
     "time,a,b\n0,1,2\n1,3,four\n",
     0,
     0,
     {"line 3, column 3 (\"b\"): \"four\" is not a number"}},
    {"EmptyField", "time;a\n0;1\n1;\n", 0, 0, {"line 3, column 2 (\"a\"): empty field"}},
    {"LongTextCut",
     "time,a\n0," + std::string(100, 'x') + "\n",
     0,
     0,
     {"line 2, column 2", "\"" + std::string(40, 'x') + "...\" is not a number"}},
    {"ShortRow", "time,a,b\n0,1,2\n1,3\n", 0, 0, {"line 3: 2 fields where the header has 3"}},
    {"LongRow", "time,a\n0,1\n1,2,3\n", 0, 0, {"line 3: 3 fields where the header has 2"}},
    {"MixedDecimalMarks",
     "time;a\n0;1,5\n1;2.5\n",
     0,
     0,
     {"line 3, column 2 (\"a\"): \"2.5\" mixes decimal marks", "decimal commas"}},
    {"UnclosedQuote", "time,\"a\n0,1\n", 0, 0, {"line 1, column 2", "quote is not closed"}},
    {"QuoteInsideField",
     "time,a\n0,1\n1,2\"\n",
     0,
     0,
     {"line 3, column 2 (\"a\"): a quote inside a field"}},
    {"TooManyColumns",
     "time" + std::string(70000, ',') + "\n",
     0,
     0,
     {"line 1, column 65537: more fields than a table may have columns"}},
    {"RowAfterBlankLine", "time,a\n0,1\n\n1,2\n", 0, 0, {"line 4: a row after the blank line 3"}},
    {"DuplicateNames",
     "time,a [g],a [m/s2]\n0,1,2\n1,3,4\n",
     0,
     0,
     {"two columns are named \"a\" (column 3"}},
    {"TimeUnitNotATime",
     "time [samples],a\n0,1\n1,2\n",
     0,
     0,
     {"time column \"time [samples]\" is in \"samples\""}},
    {"SampleRateDisagreeing",
     "time,a\n0.000000,1\n0.001000,2\n0.002000,3\n",
     1001,
     0,
     {"the time column gives a sample rate of 1000 Hz, the sample rate given is 1001 Hz"}},
    {"OneRowNoRate", "time,a\n0,1\n", 0, 0, {"one row"}},
    {"StampsGoingBack", "time,a\n0,1\n1,2\n0.5,3\n", 0, 0, {"line 4: the time stamp does not"}},
    {"StampNotFinite", "time,a\n0,1\nnan,2\n", 0, 0, {"line 3, column 1", "finite"}},
    {"IsoStampThenNumber",
     "time,a\n2026-03-14T09:26:53,1\n5,2\n",
     0,
     0,
     {"line 3, column 1 (\"time\"): \"5\" is not a date and time"}},
    {"MoreRowsThanMaxSamples", "time,a\n0,1\n1,2\n2,3\n3,4\n", 0, 3, {"line 5: more than 3 rows"}},
};

// Prints a refusal case by its name.
void PrintTo(const TRefusalCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class CsvRefusal : public TempDirectoryTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(CsvRefusal, NamesFileLineAndColumn) {
  const TRefusalCase& c = GetParam();
  TOpenOptions options;
  options.SampleRate = c.SampleRate;
  // Set even when 0, so the default of 1 << 26 does not apply to these cases.
  options.MaxSamples = c.MaxSamples;
  const std::string file = Write("bad.csv", c.Text);
  try {
    // The result is dropped; reaching the next line means the table was accepted.
    TRecording::Open(file, options);
    FAIL() << "accepted";
  } catch (const EInOutError& e) {
    const std::string message = e.what();
    // rfind from position 0 tests that the message begins with the path and ": ".
    EXPECT_EQ(message.rfind(file + ": ", 0), 0u) << message;
    // Each part is matched as a substring, so the rest of the wording may vary.
    for (const std::string& part : c.Says)
      EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, CsvRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class CsvTable : public TempDirectoryTest {};

// A logger at 51.2 kHz printing its stamps with 6 decimals: the rounding
// (up to 5 % of a step) is accepted and the rate is the logger's; one row
// left out is refused on the line where the gap is.
TEST_F(CsvTable, RoundedStampsPassAndAMissingRowIsFound) {
  // At 51200 Hz the step is 1.953125e-05 s.
  constexpr double kRate = 51200;
  constexpr int kRows = 60000;
  constexpr int kMissing = 31234;  // row index; the row's line is index + 2
  std::string full = "time,a\n", gapped = "time,a\n";
  char line[64];
  for (int i = 0; i < kRows; ++i) {
    // Rounding to 6 decimals moves each stamp by up to 5e-7 s, about 2.6 % of a step, and the
    // difference of two stamps by up to twice that.
    std::snprintf(line, sizeof line, "%.6f,%d\n", i / kRate, i % 7);
    full += line;
    // The gapped table skips one row, so one step between neighbouring rows is twice as long.
    if (i != kMissing) gapped += line;
  }
  const auto r = TRecording::Open(Write("full.csv", full));
  // The rounded stamps must still yield exactly 51200 Hz.
  EXPECT_EQ(r->Channel(0).SampleRate, kRate);
  EXPECT_EQ(r->Channel(0).Length, kRows);

  TOpenOptions given;
  given.SampleRate = kRate;
  // A given rate that agrees with the stamps is accepted.
  EXPECT_EQ(TRecording::Open(Write("given.csv", full), given)->Channel(0).SampleRate, kRate);

  try {
    TRecording::Open(Write("gapped.csv", gapped));
    FAIL() << "a missing row was accepted";
  } catch (const EInOutError& e) {
    // The row after the gap stands on line kMissing + 2 of the gapped file.
    EXPECT_NE(
        std::string(e.what()).find("line " + std::to_string(kMissing + 2) + ": uneven time stamps"),
        std::string::npos)
        << e.what();
  }
}

// Blocks of a stream cut the table's rows; the last block is shorter.
TEST_F(CsvTable, ReadsInBlocks) {
  std::string text = "time,a\n";
  // Ten rows holding 0, 10, ..., 90.
  for (int i = 0; i < 10; ++i) text += std::to_string(i) + "," + std::to_string(i * 10) + "\n";
  TOpenOptions options;
  // Ten rows in blocks of 4 make records of 4, 4 and 2 samples.
  options.BlockLength = 4;
  const auto r = TRecording::Open(Write("blocks.csv", text), options);
  ASSERT_EQ(r->RecordCount(0), 3);
  // Sized for the longest record; record 3 fills only two entries.
  float out[4];
  // Record 3 holds rows 8 and 9, hence 80 and 90.
  r->Read(0, 3, out);
  ASSERT_EQ(r->RecordLength(0, 3), 2);
  EXPECT_EQ(out[0], 80.0f);
  EXPECT_EQ(out[1], 90.0f);
}

// Floats across the whole range, subnormals, signed zeros and the
// extremes, through the writer and back: bit for bit, with either decimal
// mark and every separator.
TEST_F(CsvTable, WriterRoundTripIsExact) {
  // Both vectors hold 3000 samples; the reads below size their buffers from a, so b must be as
  // long.
  std::vector<float> a = vandrel::testing::RandomWideFloats(3000, 11, 126);
  std::vector<float> b = vandrel::testing::RandomFloats(3000, 12, -1e3f, 1e3f);
  const float special[] = {0.0f,
                           -0.0f,
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::min() * 0.75f,
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           1.0f / 3.0f,
                           16777217.0f};
  // The ten specials go to every 7th position, indices 0 to 63.
  for (size_t i = 0; i < std::size(special); ++i) a[i * 7] = special[i];
  // Scaling by 2^-140 takes 1e3 to about 7.2e-40, below float's smallest normal value of about
  // 1.18e-38.
  for (size_t i = 0; i < 300; ++i) b[i * 10] = std::ldexp(b[i * 10], -140);  // subnormals
  // Each separator and decimal mark the writer takes, with the Format the reader must then report;
  // the writer names its time column "time_s".
  const struct {
    char Separator, Decimal;
    const char* Format;
  } kForms[] = {{',', '.', "CSV, ',' separated, time column \"time_s\""},
                {';', ',', "CSV, ';' separated, decimal comma, time column \"time_s\""},
                {'\t', '.', "CSV, tab separated, time column \"time_s\""}};
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.Format);
    TWriteOptions options;
    options.Channels = {"Accel X", "speed"};
    options.Units = {"g", ""};
    // The step is 0.0390625 s, and the reader must turn it back into exactly 25.6 Hz.
    options.SampleRate = 25.6;
    options.Separator = form.Separator;
    options.Decimal = form.Decimal;
    // Every form writes the same path; each Close replaces the table of the pass before.
    const std::string file = Path("round.csv");
    auto w = TChannelWriter::Create(file, options);
    const float* channels[] = {a.data(), b.data()};
    // The second write's stamps must continue from 1000 / 25.6 s, not restart at 0.
    w->Write(channels, 1000);  // in two writes: the time goes on
    const float* rest[] = {a.data() + 1000, b.data() + 1000};
    // The remaining 2000 frames of both channels.
    w->Write(rest, static_cast<int64_t>(a.size()) - 1000);
    w->Close();

    const auto r = TRecording::Open(file);
    EXPECT_EQ(r->Format(), form.Format);
    ASSERT_EQ(r->ChannelCount(), 2);
    EXPECT_EQ(r->Channel(0).Name, "Accel X");
    EXPECT_EQ(r->Channel(0).Unit, "g");
    EXPECT_EQ(r->Channel(1).Name, "speed");
    EXPECT_EQ(r->Channel(1).Unit, "");
    EXPECT_EQ(r->Channel(0).SampleRate, 25.6);
    const std::vector<float>* want[] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(r->Channel(k).Length, static_cast<int64_t>(a.size()));
      std::vector<float> back(a.size());
      // Every value written is finite, so Read reports none that are not.
      EXPECT_EQ(r->Read(k, 1, back.data()), 0);
      // Comparing bits tells -0.0 from 0.0; ASSERT stops at the first mismatch instead of
      // reporting thousands.
      for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(back[i]), std::bit_cast<uint32_t>((*want[k])[i]))
            << "channel " << k << ", sample " << i << ": " << (*want[k])[i] << " read as "
            << back[i];
    }
  }
}

// The writer's header quotes what would split it; a name read back is the
// name written.
TEST_F(CsvTable, WriterQuotesHeadersThatNeedIt) {
  TWriteOptions options;
  options.Channels = {"a, b", "say \"x\""};
  options.Units = {"m/s", "V"};
  options.SampleRate = 1000;
  const std::string file = Path("quoted.csv");
  auto w = TChannelWriter::Create(file, options);
  const float x[] = {1, 2}, y[] = {3, 4};
  const float* channels[] = {x, y};
  w->Write(channels, 2);
  w->Close();
  // The header gives each unit in brackets after the name, quotes a header that holds the
  // separator or a quote, and doubles the quotes inside it; the stamps of 1000 Hz are 0 and 0.001.
  EXPECT_EQ(Contents(file), "time_s,\"a, b [m/s]\",\"say \"\"x\"\" [V]\"\n0,1,3\n0.001,2,4\n");
  const auto r = TRecording::Open(file);
  EXPECT_EQ(r->Channel(0).Name, "a, b");
  EXPECT_EQ(r->Channel(1).Name, "say \"x\"");
  EXPECT_EQ(r->Channel(0).SampleRate, 1000);
}

TEST_F(CsvTable, WriterRefusesWhatItCannotWrite) {
  const struct {
    char Separator, Decimal;
    std::vector<std::string> Channels;
    const char* Says;
  } kCases[] = {{',', ',', {"a"}, "a decimal comma needs the separator ';' or tab"},
                {'|', '.', {"a"}, "separator is ',', ';' or tab"},
                {';', ':', {"a"}, "decimal mark is '.' or ','"},
                {',', '.', {"a\nb"}, "line break"}};
  for (const auto& c : kCases) {
    TWriteOptions options;
    options.Channels = c.Channels;
    options.SampleRate = 100;
    options.Separator = c.Separator;
    options.Decimal = c.Decimal;
    const std::string file = Path("refused.csv");
    try {
      // Create must raise before any file, temporary or final, stays in the directory.
      TChannelWriter::Create(file, options);
      ADD_FAILURE() << "accepted: " << c.Says;
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
    // Checked after each case, so a file left by any one refusal is caught.
    EXPECT_TRUE(std::filesystem::is_empty(FDir)) << "a file was left behind";
  }
}

// A writer given up leaves neither a table nor a temporary file, and a
// table that was there stays as it was.
TEST_F(CsvTable, AbandonedWriterLeavesTheOldFile) {
  // The table that was there before the writer.
  const std::string file = Write("kept.csv", "time,a\n0,1\n1,2\n");
  {
    TWriteOptions options;
    options.Channels = {"a"};
    options.SampleRate = 10;
    auto w = TChannelWriter::Create(file, options);
    const float x[] = {5, 6, 7};
    // The writer leaves scope without Close, so its destructor gives up the temporary file.
    w->Write(x, 3);
  }
  // The earlier contents survive untouched.
  EXPECT_EQ(Contents(file), "time,a\n0,1\n1,2\n");
  // Only kept.csv remains: the temporary file beside it was removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace vandrel::recordings
