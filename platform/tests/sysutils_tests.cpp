/*
 * Checks the SysUtils helpers: file extensions, file existence, integer and float parsing under
 * either decimal separator, float array allocation, and the shared wording of file errors. That
 * wording is produced by FileErrorText, and both TTextFile and TFileStream must raise it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/FileStream.h"
#include "vandrel/platform/SysUtils.h"
#include "vandrel/platform/TextFile.h"

namespace vandrel {
namespace {

// The search stops at the last '.' or '/'. A dot in a directory name ("/a.b/rec") gives "", a
// trailing dot gives ".", and a name starting with a dot ("/a/.sgl") is all extension.
TEST(SysUtilsTest, ExtractFileExtTakesTheTextFromTheLastDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"rec.sgl", ".sgl"},     {"/a/b/rec.DAT", ".DAT"},
      {"rec.tar.bin", ".bin"}, {"rec", ""},
      {"/a.b/rec", ""},        {"rec.", "."},
      {"/a/.sgl", ".sgl"},     {"", ""},
  };
  for (auto [name, ext] : cases) EXPECT_EQ(ExtractFileExt(name), ext) << name;
}

TEST(SysUtilsTest, FileExistsOnlyForFiles) {
  const auto dir = std::filesystem::temp_directory_path() / "vandrel_sysutils_exists";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "f.sgl").string();
  std::ofstream(file) << "1";
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir.string()));
  EXPECT_FALSE(FileExists((dir / "none").string()));
  EXPECT_FALSE(FileExists(""));
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(FileExists(file));
}

// Leading blanks are skipped but trailing ones are not, so "1 " and "1\r" fail. "2147483648"
// parses into 64 bits and is then refused as larger than INT32_MAX. A refused text leaves v at 5.
TEST(SysUtilsTest, StrToIntAcceptsSignedDecimalsOnly) {
  const std::pair<const char*, int32_t> good[] = {{"0", 0},
                                                  {"42", 42},
                                                  {"-42", -42},
                                                  {"+7", 7},
                                                  {"  12", 12},
                                                  {"007", 7},
                                                  {"2147483647", INT32_MAX},
                                                  {"-2147483648", INT32_MIN}};
  for (auto [text, value] : good) EXPECT_EQ(StrToInt(text), value) << text;
  for (const char* text : {"", " ", "-", "+", "1 ", "1.0", "1e3", "x", "0x10", "$10", "+-1",
                           "2147483648", "-2147483649", "99999999999999999999", "1\r"}) {
    int32_t v = 5;
    EXPECT_FALSE(TryStrToInt(text, v)) << text;
    EXPECT_EQ(v, 5);
    EXPECT_THROW(StrToInt(text), EConvertError) << text;
  }
  try {
    StrToInt("abc");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
}

// "1e-400" underflows: IsAboveRange gets 1 + (-400) = -399, not above range, so it becomes 0.
// "1e400" gets 1 + 400 > 0 and is refused. "-0" keeps its sign because 0.0 is negated.
TEST(SysUtilsTest, StrToFloatAcceptsDecimalNumbers) {
  const std::pair<const char*, double> good[] = {
      {"0", 0},         {"1.5", 1.5},
      {"-2.25", -2.25}, {"+3", 3},
      {".5", 0.5},      {"-.5", -0.5},
      {"5.", 5},        {"1e3", 1000},
      {"1E-3", 1e-3},   {"-1.5e+2", -150},
      {"  7  ", 7},     {"0.1", 0.1},
      {"1e-400", 0},    {"123456789012345678901234567890", 1.2345678901234568e29}};
  for (auto [text, value] : good) EXPECT_EQ(StrToFloat(text), value) << text;
  EXPECT_TRUE(std::signbit(StrToFloat("-0")));
  for (const char* text : {"", " ", ".", "-", "+", "e5", "1e", "1.2.3", "1,5", "inf", "nan", "-inf",
                           "0x1p3", "1e400", "--1", "+-1", "1 2", "abc", "1;2"}) {
    double v = 9;
    EXPECT_FALSE(TryStrToFloat(text, v)) << text;
    EXPECT_EQ(v, 9);
    EXPECT_THROW(StrToFloat(text), EConvertError) << text;
  }
}

TEST(SysUtilsTest, StrToFloatFollowsTheDecimalSeparator) {
  EXPECT_EQ(DecimalSeparator(), '.');
  SetDecimalSeparator(',');
  EXPECT_EQ(StrToFloat("1,5"), 1.5);
  EXPECT_EQ(StrToFloat("-,25e1"), -2.5);
  double v = 0;
  EXPECT_FALSE(TryStrToFloat("1.5", v));
  EXPECT_FALSE(TryStrToFloat("1,5,0", v));
  // 1 + 200 + 1 + 1 = 203 characters, more than the 128-byte local copy, so the heap copy is used.
  // 1 + 1e-201 rounds to 1.0.
  const std::string longText = "1," + std::string(200, '0') + "1";  // past the local buffer
  EXPECT_EQ(StrToFloat(longText), 1.0);
  // The separator is shared by the whole process, so it is put back for the tests that follow.
  SetDecimalSeparator('.');
  EXPECT_FALSE(TryStrToFloat("1,5", v));
  EXPECT_EQ(StrToFloat("1.5"), 1.5);
}

TEST(SysUtilsTest, FloatArraysRaiseOutOfMemory) {
  const auto zeroed = AllocZeroedFloats(1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(zeroed[i], 0.0f) << i;
  // Zero floats still give a non-null array.
  EXPECT_NE(AllocFloats(0), nullptr);
  // A count whose byte size does not fit in the address space.
  const size_t huge = std::numeric_limits<size_t>::max() / 2;
  // max/2 floats of 4 bytes overflow size_t, so the array new throws an exception derived from
  // std::bad_alloc, which becomes EOutOfMemory.
  EXPECT_THROW(AllocFloats(huge), EOutOfMemory);
  EXPECT_THROW(AllocZeroedFloats(huge), EOutOfMemory);
}

// Every failed open, create, read or write of the platform reads alike.
TEST(SysUtilsTest, FailedFileOperationsShareOneWording) {
  EXPECT_EQ(FileErrorText("open", "/a/b.sgl", ENOENT),
            "Cannot open file \"/a/b.sgl\". " + std::string(std::strerror(ENOENT)));
  // Code 0 is worded "unknown error" rather than taken from strerror.
  EXPECT_EQ(FileErrorText("write", "x", 0), "Cannot write file \"x\". unknown error");

  // The directory does not exist, so every open fails with ENOENT.
  const std::string absent =
      (std::filesystem::temp_directory_path() / "vandrel_sysutils_absent" / "f.sgl").string();
  const std::string want = FileErrorText("open", absent, ENOENT);
  try {
    TTextFile f(absent);
    ADD_FAILURE() << "opened " << absent;
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), want);
    EXPECT_EQ(e.ErrorCode(), ENOENT);
  }
  try {
    TFileStream s(absent, fmOpenRead);
    ADD_FAILURE() << "opened " << absent;
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), want);
  }
}

}  // namespace
}  // namespace vandrel
