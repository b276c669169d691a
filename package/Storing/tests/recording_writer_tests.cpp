/*
 * Checks that a recording writer saves records in the ".sgl" text and ".bin" binary layouts, and
 * that the file reader plays them back bit for bit, zero-padded to a power of two. WriterTest
 * writes records through a TRecordingWriter and closes it. It then loads the file into a
 * TFileStoring bound to a TTimePoint and compares every sample's bits. Parameterised tests run
 * each scenario in both formats: refused records, the record-table limit, saving only on Close,
 * and I/O failures. Separate tests pin the exact layouts, the host decimal separator, accepted
 * extensions and non-finite samples; the separator is process-wide state, so TearDown restores
 * '.'.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingFiles.h"
#include "vandrel/Storing.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel {
namespace {

using testing::RecordingTest;
using V = std::vector<float>;

// One record as written: its samples and the time span they cover, which the reader reports back
// as PlayedSpan.
struct TRecord {
  V Samples;
  float SampleTime;
};

// Floats whose text is hard to get right: signed zeros, the smallest and
// largest magnitudes, values between them, and values whose shortest text
// lies far from their neighbours.
V AwkwardValues() {
  // Each of these 14 limits is pushed with its negation below, so with the two signed zeros the
  // result holds 30 values.
  const float lim[] = {std::numeric_limits<float>::denorm_min(),
                       std::numeric_limits<float>::min(),
                       std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::epsilon(),
                       std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                       0.1f,
                       1.0f / 3,
                       2.0f / 3,
                       16777217.0f,
                       1e-5f,
                       123456.7f,
                       9.999999e9f,
                       0.30000001f,
                       1.0f};
  V v{0.0f, -0.0f};
  for (float x : lim) {
    v.push_back(x);
    v.push_back(-x);
  }
  return v;
}

// Random finite floats over the whole range of exponents (every bit pattern
// but the infinities and NaNs).
V RandomFloats(size_t Count, uint32_t Seed) {
  std::mt19937 rng(Seed);
  V v;
  while (v.size() < Count) {
    // Reinterprets 32 random bits as a float; patterns with an all-ones exponent (infinities,
    // NaNs) fail the isfinite check, so the loop draws until Count finite values are kept.
    const float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    if (std::isfinite(f)) v.push_back(f);
  }
  return v;
}

class WriterTest : public RecordingTest {
 protected:
  void TearDown() override {
    // The separator is global, so a test that sets ',' or a refused character would otherwise leak
    // it into later tests.
    SetDecimalSeparator('.');
    RecordingTest::TearDown();
  }

  static void Write(const std::string& Path, const std::vector<TRecord>& Records) {
    TRecordingWriter w(Path);
    for (const TRecord& r : Records)
      w.WriteRecord(r.Samples.data(), static_cast<int32_t>(r.Samples.size()), r.SampleTime);
    // The count is checked before Close, so it reflects only the accepted WriteRecord calls.
    EXPECT_EQ(w.RecordCount(), static_cast<int32_t>(Records.size()));
    w.Close();
  }

  // Loads Path and checks that it plays back exactly Records: the sample
  // count, the time span and every sample's bits, zero-padded to the point's
  // power-of-two length at the record's sampling interval.
  void ExpectReadsBack(const std::string& Path, const std::vector<TRecord>& Records) {
    TTimePoint point;
    TFileStoring reader;
    reader.SetMPoint(&point);
    reader.SetFileName(Path);
    reader.LoadFile();
    EXPECT_FALSE(reader.InputError());
    ASSERT_EQ(reader.RecordCount(), static_cast<int32_t>(Records.size())) << Path;
    for (size_t k = 0; k < Records.size(); ++k) {
      const TRecord& r = Records[k];
      reader.ProcessRecord(static_cast<int32_t>(k + 1));
      // L is the smallest power of two not below the sample count: 3 gives 4, 1025 gives 2048, 1
      // stays 1.
      int32_t L = 1;
      while (static_cast<size_t>(L) < r.Samples.size()) L *= 2;
      ASSERT_EQ(point.Length(), L) << "record " << k + 1;
      EXPECT_EQ(reader.PlayedCount(), static_cast<int32_t>(r.Samples.size()));
      // Bits are compared so that a span such as denorm_min must round-trip exactly, not merely
      // compare equal.
      EXPECT_EQ(std::bit_cast<uint32_t>(reader.PlayedSpan()),
                std::bit_cast<uint32_t>(r.SampleTime));
      // The padding keeps the sampling interval.
      EXPECT_FLOAT_EQ(point.SampleTime() / static_cast<float>(L),
                      r.SampleTime / static_cast<float>(r.Samples.size()));
      const float* s = point.TimeSignal()->Data();
      for (int32_t j = 0; j < L; ++j) {
        // Padding must be +0.0 exactly; a -0.0 there would fail the bit comparison.
        const float want = static_cast<size_t>(j) < r.Samples.size() ? r.Samples[j] : 0.0f;
        ASSERT_EQ(std::bit_cast<uint32_t>(s[j]), std::bit_cast<uint32_t>(want))
            << "record " << k + 1 << " sample " << j << ": " << s[j] << " for " << want;
      }
    }
    // FMessages collects the reader's messages; any message at all fails the check.
    EXPECT_TRUE(FMessages.Messages().empty()) << FMessages.Last();
  }

  static std::string Contents(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The files in the test's directory (a writer leaves no temporary behind).
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    // FDir is the test's own directory, so any temporary file the writer left behind would appear
    // in this list.
    for (const auto& e : std::filesystem::directory_iterator(FDir))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

class WriterFormatTest : public WriterTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The target is "rec.sgl" or "rec.bin", depending on the parameter.
  std::string Target() const { return Path(std::string("rec") + GetParam()); }
};

TEST_P(WriterFormatTest, RecordsOfOddLengthsReadBackBitForBit) {
  // The lengths cover one sample, three, a non-power of two, one past 1024 (padded to 2048) and an
  // exact 4096; the denorm_min span gives a tiny sampling interval.
  const std::vector<TRecord> records = {
      {AwkwardValues(), 0.5f},
      {{42.0f}, 1e-3f},
      {{-1.5f, 2.5f, 1e30f}, 1.0f / 3},
      {RandomFloats(1000, 1), 7.25e4f},
      {RandomFloats(1025, 2), std::numeric_limits<float>::denorm_min()},
      {RandomFloats(4096, 3), 2.0f},
  };
  Write(Target(), records);
  ExpectReadsBack(Target(), records);
  // Exactly one file remains, so the writer's temporary was renamed or removed.
  EXPECT_EQ(Files(), std::vector<std::string>{std::string("rec") + GetParam()});
}

TEST_P(WriterFormatTest, CutsOfOneSignalReadBackAsThatSignal) {
  // A sine running on over records of 777 samples and a shorter last one,
  // each record covering its own share of the time.
  constexpr int total = 7 * 777 + 333;
  // 5772 samples at 1000 Hz make 8 records: seven of 777 samples (0.777 s each) and a last one of
  // 333 (0.333 s).
  constexpr double fs = 1000.0;
  V signal(total);
  for (int j = 0; j < total; ++j)
    signal[j] = static_cast<float>(0.75 * std::sin(2 * M_PI * 12.5 * j / fs) + 0.1);
  std::vector<TRecord> records;
  for (int start = 0; start < total; start += 777) {
    const int n = std::min(777, total - start);
    records.push_back(
        {V(signal.begin() + start, signal.begin() + start + n), static_cast<float>(n / fs)});
  }
  Write(Target(), records);

  TTimePoint point;
  TFileStoring reader;
  reader.SetMPoint(&point);
  reader.SetFileName(Target());
  reader.LoadFile();
  ASSERT_EQ(reader.RecordCount(), 8);
  V joined;
  double span = 0;
  for (int k = 1; k <= reader.RecordCount(); ++k) {
    reader.ProcessRecord(k);
    const size_t n = records[k - 1].Samples.size();
    // Only the record's own n samples are taken; the padding zeros are skipped.
    joined.insert(joined.end(), point.TimeSignal()->Data(), point.TimeSignal()->Data() + n);
    span += reader.PlayedSpan();
  }
  EXPECT_EQ(joined, signal);
  // The spans sum to 7 * 0.777 + 0.333 = 5.772 s, the whole signal's duration.
  EXPECT_NEAR(span, total / fs, 1e-6);
}

TEST_P(WriterFormatTest, RefusedRecordsLeaveNoTraceAndTheWriterGoesOn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const V good{1, 2, 3};
  struct Case {
    const char* Name;
    const float* Samples;
    int32_t Count;
    float SampleTime;
  };
  const Case cases[] = {
      {"no samples", good.data(), 0, 1},
      {"negative count", good.data(), -3, 1},
      {"null samples", nullptr, 3, 1},
      {"zero span", good.data(), 3, 0},
      {"negative span", good.data(), 3, -1},
      {"NaN span", good.data(), 3, nan},
      {"infinite span", good.data(), 3, inf},
      {"count beyond the format", good.data(), TRecordingWriter::MaxBinCount + 1, 1},
  };
  TRecordingWriter w(Target());
  // A good record goes first, so each refused call below can be checked to leave the count at 1.
  w.WriteRecord(good.data(), 3, 0.5f);
  for (const Case& c : cases) {
    EXPECT_THROW(w.WriteRecord(c.Samples, c.Count, c.SampleTime), EInOutError) << c.Name;
    EXPECT_EQ(w.RecordCount(), 1) << c.Name;
  }
  // An unplayed point has no samples to write.
  TTimePoint unplayed;
  // A default TTimePoint has no samples to write, so it is refused like an empty array.
  EXPECT_THROW(w.WriteRecord(unplayed), EInOutError);
  TTimePoint point;
  point.SetLength(2);
  point.SetSampleTime(0.25f);
  point.TimeSignal()->Data()[0] = 7;
  point.TimeSignal()->Data()[1] = -7;
  w.WriteRecord(point);
  w.Close();
  // After Close, every write throws.
  EXPECT_THROW(w.WriteRecord(good.data(), 3, 1), EInOutError);
  w.Close();  // a second Close does nothing
  // The file holds only the two accepted records, in the order they were written.
  ExpectReadsBack(Target(), {{good, 0.5f}, {{7, -7}, 0.25f}});
}

TEST_P(WriterFormatTest, HoldsAsManyRecordsAsTheReadersTable) {
  std::vector<TRecord> records;
  TRecordingWriter w(Target());
  // Each record is a single sample equal to its number, so a misplaced record shows up as a wrong
  // value on playback.
  for (int k = 1; k <= TRecordingWriter::MaxRecords; ++k) {
    const float x = static_cast<float>(k);
    w.WriteRecord(&x, 1, 1);
    records.push_back({{x}, 1});
  }
  EXPECT_THROW(w.WriteRecord(records[0].Samples.data(), 1, 1), EInOutError);
  w.Close();
  ExpectReadsBack(Target(), records);
}

TEST_P(WriterFormatTest, NothingIsSavedWithoutClose) {
  // A file under the name stays as it was until a writer is closed.
  const std::string before = "earlier content";
  // Pre-existing content under the target's name, used to prove the writer leaves it alone until
  // Close.
  WriteText(std::string("rec") + GetParam(), before);
  const V x{1, 2};
  {
    TRecordingWriter w(Target());
    w.WriteRecord(x.data(), 2, 1);
    EXPECT_EQ(Files().size(), 2u);  // the target and the writer's temporary file
  }
  // The writer was destroyed without Close: the old content survives, and the temporary file is
  // gone.
  EXPECT_EQ(Contents(Target()), before);
  EXPECT_EQ(Files().size(), 1u);

  {
    TRecordingWriter w(Target());
    w.WriteRecord(x.data(), 2, 1);
    w.Close();
  }
  ExpectReadsBack(Target(), {{x, 1}});
  EXPECT_EQ(Files().size(), 1u);
}

TEST_P(WriterFormatTest, FailuresRaiseTheIOErrorAndSaveNothing) {
  // No such directory.
  EXPECT_THROW(TRecordingWriter(Path(std::string("missing/rec") + GetParam())), EInOutError);

  // The name is taken by a directory: the rename fails.
  const std::string dir = Target();
  // A directory already at the target name makes the rename in Close fail; after that the writer
  // refuses further writes.
  std::filesystem::create_directory(dir);
  const V x{1};
  {
    TRecordingWriter w(dir);
    w.WriteRecord(x.data(), 1, 1);
    EXPECT_THROW(w.Close(), EInOutError);
    EXPECT_THROW(w.WriteRecord(x.data(), 1, 1), EInOutError);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // Only the directory remains; the temporary file was removed after the failed Close.
  EXPECT_EQ(Files().size(), 1u);
  std::filesystem::remove(dir);

  // The disk fills up (a file size limit stands in for it): the write fails.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // With SIGXFSZ ignored, exceeding the size limit makes the write fail with an error instead of
  // ending the process.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // 200000 floats take 800000 bytes in binary and more as text, both far past this 100000-byte
  // limit.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  // The failure may surface in WriteRecord or in Close; either one must raise the "Cannot write
  // file" error.
  try {
    TRecordingWriter w(Target());
    const V big = RandomFloats(200000, 4);
    w.WriteRecord(big.data(), static_cast<int32_t>(big.size()), 1);
    w.Close();
  } catch (const EInOutError& e) {
    raised = true;
    EXPECT_NE(std::string(e.what()).find("Cannot write file"), std::string::npos) << e.what();
  }
  // The limit and the handler are restored before the checks, so a failed expectation cannot leave
  // them in place.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(raised);
  EXPECT_TRUE(Files().empty());
}

// Drops the leading dot, because gtest names allow only letters, digits and underscores: "sgl",
// "bin".
INSTANTIATE_TEST_SUITE_P(Formats, WriterFormatTest, ::testing::Values(".sgl", ".bin"),
                         [](const auto& Info) { return std::string(Info.param + 1); });

TEST_F(WriterTest, LayoutsAreThoseTheReadersRead) {
  const V a{1, -2.5f, 0.1f};
  const V b{3e-7f};
  Write(Path("rec.sgl"), {{a, 0.5f}, {b, 2}});
  // Text layout: a count line, a span line, the values joined by ';', then a blank line, all ended
  // by CR LF; each number appears in its shortest form, such as "0.1" and "3e-07".
  EXPECT_EQ(Contents(Path("rec.sgl")), "3\r\n0.5\r\n1;-2.5;0.1\r\n\r\n1\r\n2\r\n3e-07\r\n\r\n");

  Write(Path("rec.bin"), {{a, 0.5f}, {b, 2}});
  std::string image;
  // Binary layout: the record count, then each record as built by PutRecord.
  PutInt(image, 2);
  PutRecord(image, 0.5f, a);
  PutRecord(image, 2, b);
  EXPECT_EQ(Contents(Path("rec.bin")), image);

  // No records: an empty text file, a binary file with the count 0.
  Write(Path("none.sgl"), {});
  Write(Path("none.bin"), {});
  EXPECT_EQ(Contents(Path("none.sgl")), "");
  // Four zero bytes are the record count 0.
  EXPECT_EQ(Contents(Path("none.bin")), std::string(4, '\0'));
  ExpectReadsBack(Path("none.sgl"), {});
  ExpectReadsBack(Path("none.bin"), {});
}

TEST_F(WriterTest, TextUsesTheDecimalSeparatorOfTheHost) {
  SetDecimalSeparator(',');
  const std::vector<TRecord> records = {{{1, -2.5f, 0.1f}, 0.5f}, {RandomFloats(500, 5), 1.25f}};
  Write(Path("rec.sgl"), records);
  // Only the first record's 20 characters are compared; the random record is checked through
  // playback.
  EXPECT_EQ(Contents(Path("rec.sgl")).substr(0, 20), "3\r\n0,5\r\n1;-2,5;0,1\r\n");
  ExpectReadsBack(Path("rec.sgl"), records);

  // A separator the format uses itself cannot be written; binary files
  // have no text.
  for (char c : {';', '-', 'e', '5', ' '}) {
    SetDecimalSeparator(c);
    EXPECT_THROW(TRecordingWriter(Path("x.sgl")), EInOutError) << c;
  }
  // ' ' is still set here, yet a ".bin" writer opens and closes without error.
  TRecordingWriter bin(Path("x.bin"));
  bin.Close();
}

TEST_F(WriterTest, OnlyTheRecordingExtensionsAreWritten) {
  // Extensions must be exactly ".sgl" or ".bin", lowercase; each refused name creates no file.
  for (const char* name : {"rec.SGL", "rec.Bin", "rec.dat", "rec.txt", "rec", "sgl"})
    EXPECT_THROW(TRecordingWriter(Path(name)), EInOutError) << name;
  EXPECT_TRUE(Files().empty());
}

TEST_F(WriterTest, TextHoldsOnlyFiniteSamplesBinaryHoldsAnyBits) {
  const float specials[] = {std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::bit_cast<float>(0xFFC12345u)};  // a NaN with a payload
  const V x(std::begin(specials), std::end(specials));
  TRecordingWriter sgl(Path("rec.sgl"));
  for (float s : specials) {
    const V r{1, s, 2};
    // One non-finite sample refuses the whole text record, so the file ends up holding no records.
    EXPECT_THROW(sgl.WriteRecord(r.data(), 3, 1), EInOutError) << s;
  }
  sgl.Close();
  ExpectReadsBack(Path("rec.sgl"), {});

  // Binary keeps the infinities and the NaN payload, and ExpectReadsBack compares those bits
  // exactly.
  Write(Path("rec.bin"), {{x, 1}});
  ExpectReadsBack(Path("rec.bin"), {{x, 1}});
}

}  // namespace
}  // namespace vandrel
