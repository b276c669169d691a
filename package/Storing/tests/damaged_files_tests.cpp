#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "RecordingFiles.h"

namespace vandrel {
namespace {

using testing::RecordingTest;

// Valid recordings of each format, damaged at random (seeded): bytes
// changed, inserted or removed, the file cut short. Loading and playing
// every record must report, never crash or touch memory it does not own
// (run under AddressSanitizer or valgrind to see the latter).
class DamagedFilesTest : public RecordingTest {
 protected:
  static std::string Damage(std::string S, std::mt19937& Rng) {
    const char alphabet[] = "0123456789;,.-+e \r\n\x00\xff\x7f";
    const int edits = 1 + static_cast<int>(Rng() % 4);
    for (int i = 0; i < edits && !S.empty(); ++i) {
      const size_t at = Rng() % S.size();
      switch (Rng() % 4) {
        case 0:
          S[at] = alphabet[Rng() % (sizeof alphabet - 1)];
          break;
        case 1:
          S.insert(at, 1, alphabet[Rng() % (sizeof alphabet - 1)]);
          break;
        case 2:
          S.erase(at, 1 + Rng() % 8);
          break;
        default:
          S[at] = static_cast<char>(Rng());
          break;
      }
    }
    if (Rng() % 8 == 0) S.resize(Rng() % (S.size() + 1));
    return S;
  }

  void Run(const std::string& Ext, const std::string& Valid) {
    std::mt19937 rng(20261211);
    for (int trial = 0; trial < 300; ++trial) {
      const std::string name = WriteText("d" + Ext, Damage(Valid, rng));
      TSpectrumPoint point;
      TFileStoring reader;
      reader.SetMPoint(&point);
      reader.SetFileName(name);
      reader.LoadFile();
      ASSERT_GE(reader.RecordCount(), 0);
      ASSERT_LE(reader.RecordCount(), TFileStoring::MaxBlockRecords);
      for (int k = -1; k <= reader.RecordCount() + 1; ++k) {
        reader.ProcessRecord(k);
        ASSERT_EQ(reader.FileRecord(), k) << Ext << " trial " << trial;
      }
    }
  }
};

TEST_F(DamagedFilesTest, Sgl) {
  std::string text;
  for (int k = 0; k < 4; ++k) {
    text += "16\r\n0.5\r\n";
    for (int j = 0; j < 16; ++j) text += (j ? ";" : "") + std::to_string(j * 0.25 - k);
    text += "\r\n\r\n";
  }
  Run(".sgl", text);
}

TEST_F(DamagedFilesTest, Bin) {
  std::string b;
  PutInt(b, 4);
  for (int k = 0; k < 4; ++k) PutRecord(b, 0.5f, std::vector<float>(16, static_cast<float>(k)));
  Run(".bin", b);
}

TEST_F(DamagedFilesTest, Dat) {
  std::string text;
  for (int k = 0; k < 4; ++k) {
    std::string line = "ch,run,16,x,0.001,y,z,0.5,1";
    for (int j = 0; j < 16; ++j) line += "," + std::to_string(16384 + j - k);
    text += CrLf({"head", "record", line, "end"});
  }
  Run(".dat", text);
}

// Records whose count announces far more samples than the file holds: a
// 23-byte ".sgl" record declaring 199,999,999 values, a ".dat" data line
// declaring 2^28 codes, a ".bin" record declaring 2^28 samples. Every record
// of a file of 2000 of them is loaded and played under an address-space
// limit of eight times the file's size plus 32 MiB (the reader's tables and
// text buffer) above what the process maps already. Loading never sizes a
// block by the count; MaxSamples refuses each record before the point is
// sized for it (which would ask for 1 GiB per record).
class DeclaredCountTest : public RecordingTest {
 protected:
  static size_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * 4096;
  }

  // Loads and plays every record of Name under the limit; answers the
  // records played and the largest point length seen.
  void PlayAllUnderLimit(const std::string& Name, int& Played, int32_t& Longest) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = MappedBytes() + 8 * std::filesystem::file_size(Name) + (32u << 20);
    if (setrlimit(RLIMIT_AS, &tight) != 0) GTEST_SKIP() << "cannot limit the address space";
    Played = 0;
    Longest = 0;
    {
      TSpectrumPoint point;
      TFileStoring reader;
      reader.SetMaxSamples(1 << 16);
      reader.SetMPoint(&point);
      reader.SetFileName(Name);
      reader.LoadFile();
      for (int k = 1; k <= std::max(reader.RecordCount(), 2000); ++k) {
        reader.ProcessRecord(k);
        if (reader.PlayedCount() > 0) ++Played;
        Longest = std::max(Longest, point.Length());
      }
    }
    setrlimit(RLIMIT_AS, &old);
  }
};

TEST_F(DeclaredCountTest, MaxSamplesRefusesEachRecordBeforeAnythingIsSizedForIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
#endif
  std::string sgl, dat, bin;
  PutInt(bin, 2000);
  for (int k = 0; k < 2000; ++k) {
    sgl += "199999999\r\n1\r\n1;2;3\r\n\r\n";
    dat += CrLf({"head", "record", "a,b,268435456,x,1,y,z,1,0,16384,16385,16386", "end"});
    PutRecord(bin, 1, {1, 2, 3});
  }
  bin.replace(4, 4, std::string("\0\0\0\x10", 4));  // the first record claims 2^28
  ASSERT_EQ(std::string("199999999\r\n1\r\n1;2;3\r\n\r\n").size(), 23u);
  struct Case {
    std::string Name;
    size_t Messages;  // one per record refused, one per record without a block played
  };
  for (const Case& c :
       {Case{WriteText("near_limit.sgl", sgl), 4000}, Case{WriteText("near_limit.dat", dat), 2000},
        Case{WriteText("near_limit.bin", bin), 2001}}) {
    SCOPED_TRACE(c.Name);
    FMessages.Clear();
    int played = 0;
    int32_t longest = 0;
    PlayAllUnderLimit(c.Name, played, longest);
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_EQ(FMessages.Messages().size(), c.Messages);
    EXPECT_EQ(played, 0);
    EXPECT_EQ(longest, 0);
  }
}

}  // namespace
}  // namespace vandrel
