// Universal files with data sets 58: files built here column by column from
// the format's layout (not by the library's writer) read back to the values
// written; the library's writer round-trips; damaged files fail with a
// message naming the line or byte.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vandrel/platform/Exceptions.h"
#include "vandrel/recordings/ChannelWriter.h"
#include "vandrel/recordings/Recording.h"
#include "vandrel/testing/TempDirectory.h"

namespace vandrel::recordings {
namespace {

// ---------------------------------------------------------------------------
// An independent writer of data sets 58: every record laid out by its
// columns. Numbers are written with Digits after the point, so that a
// negative number fills its field and touches the one before it.
struct TSet {
  // The defaults describe one even, real, single-precision time response at node 12, direction 1,
  // sampled every 1.953125E-05 s (51200 Hz), in text. Each test changes only what it needs.
  int Function = 1;
  int Node = 12;
  int Direction = 1;
  int OrdinateType = 2;  // 2 real single, 4 real double, 5/6 complex
  bool Even = true;
  double Minimum = 0;
  // Kept as text so the 13 columns of the increment field hold exactly the characters a test
  // chooses.
  std::string Increment = "1.953125E-05";
  int AbscissaType = 17;
  std::string AbscissaUnits = "s";
  int OrdinateDataType = 12;
  std::string OrdinateUnits = "m/s^2";
  std::string DenominatorUnits = "NONE";
  std::string Id1 = "accelerometer bearing 2";
  std::string Id3 = "14-MAR-26 09:26:53";
  std::vector<double> X, Re, Im;  // X only for uneven spacing
  int Binary = 0;                 // 0 text, 1 little-endian, 2 big-endian
  std::string Eol = "\n";
  bool DExponent = false;  // Fortran's "1.0D+00"
  int64_t Count = -1;      // the count the header states; -1: the values'
};

// Right-justifies. A longer string is kept whole, so the field widens rather than losing
// characters.
std::string Right(const std::string& S, size_t Width) {
  return S.size() >= Width ? S : std::string(Width - S.size(), ' ') + S;
}
// Cuts or pads to exactly Width characters.
std::string Left(const std::string& S, size_t Width) {
  std::string t = S.substr(0, Width);
  t.resize(Width, ' ');
  return t;
}
std::string I(long long V, size_t Width) {
  return Right(std::to_string(V), Width);
}
// Scientific notation with Digits after the point. E(-1.234567, 13, 6) is "-1.234567E+00", exactly
// 13 characters, leaving no space before it. A Width of 0 returns the bare text.
std::string E(double V, size_t Width, int Digits, bool D = false) {
  std::ostringstream s;
  s << std::scientific << std::uppercase << std::setprecision(Digits) << V;
  std::string t = s.str();
  // Turns the exponent letter into D, as in "1.000000D+00".
  if (D) t[t.find('E')] = 'D';
  return Right(t, Width);
}
// One axis record: the type in 10 columns, three zero fields of 5, then label and units of 20 each
// after single spaces, 67 columns in all.
std::string Axis(int Type, const std::string& Label, const std::string& Units) {
  return I(Type, 10) + I(0, 5) + I(0, 5) + I(0, 5) + " " + Left(Label, 20) + " " + Left(Units, 20);
}

bool IsDouble(const TSet& S) {
  return S.OrdinateType == 4 || S.OrdinateType == 6;
}
bool IsComplex(const TSet& S) {
  return S.OrdinateType == 5 || S.OrdinateType == 6;
}

std::string DataSet(const TSet& S) {
  const std::string& n = S.Eol;
  const bool dbl = IsDouble(S), cpx = IsComplex(S);
  const size_t count = S.Re.size();
  // The numbers in file order, each with its field's width.
  std::vector<std::pair<double, size_t>> numbers;
  // Each point contributes its abscissa when uneven, then its real part, then its imaginary part
  // when complex, in that order.
  for (size_t i = 0; i < count; ++i) {
    if (!S.Even) numbers.emplace_back(S.X[i], 13);
    numbers.emplace_back(S.Re[i], dbl ? 20 : 13);
    if (cpx) numbers.emplace_back(S.Im[i], dbl ? 20 : 13);
  }
  const size_t size = dbl ? 8 : 4;
  std::string text = "    -1" + n;
  // For binary data, the header's byte count is the number count times 4 or 8: eight single values
  // announce 32 bytes.
  if (S.Binary)
    text += I(58, 6) + "b" + I(S.Binary, 6) + I(2, 6) + I(11, 12) +
            I(static_cast<long long>(numbers.size() * size), 12) + I(0, 6) + I(0, 6) + I(0, 12) +
            I(0, 12) + n;
  else
    text += I(58, 6) + n;
  text += Left(S.Id1, 80) + n + "NONE" + n + S.Id3 + n + "NONE" + n + "NONE" + n;
  text += I(S.Function, 5) + I(0, 10) + I(0, 5) + I(0, 10) + " " + Left("PT12", 10) +
          I(S.Node, 10) + I(S.Direction, 4) + " " + Left("NONE", 10) + I(0, 10) + I(0, 4) + n;
  // A Count of -1 states the true number of points. Any other value lets a header disagree with
  // the data that follows.
  text += I(S.OrdinateType, 10) + I(S.Count >= 0 ? S.Count : static_cast<long long>(count), 10) +
          I(S.Even ? 1 : 0, 10) + E(S.Minimum, 13, 5) + Right(S.Increment, 13) + E(0, 13, 5) + n;
  text += Axis(S.AbscissaType, "Time", S.AbscissaUnits) + n;
  text += Axis(S.OrdinateDataType, "Acceleration", S.OrdinateUnits) + n;
  text += Axis(0, "NONE", S.DenominatorUnits) + n;
  text += Axis(0, "NONE", "NONE") + n;
  if (S.Binary) {
    // Each value's bit pattern is written least significant byte first, with single values
    // narrowed to float, then reversed whole for byte order 2.
    for (const auto& [v, w] : numbers) {
      char b[8];
      if (dbl) {
        const uint64_t u = std::bit_cast<uint64_t>(v);
        for (int k = 0; k < 8; ++k) b[k] = static_cast<char>(u >> (8 * k));
      } else {
        const uint32_t u = std::bit_cast<uint32_t>(static_cast<float>(v));
        for (int k = 0; k < 4; ++k) b[k] = static_cast<char>(u >> (8 * k));
      }
      if (S.Binary == 2) std::reverse(b, b + size);
      text.append(b, size);
    }
    // The binary data ends with a line ending before the closing delimiter.
    text += n;
  } else {
    // Fields per line: 6 of 13 columns, 4 of 20, or the uneven doubles'
    // 13+20+13+20 and 13+20+20.
    const size_t perLine = !dbl ? 6 : (S.Even ? 4 : (cpx ? 3 : 4));
    for (size_t i = 0; i < numbers.size(); ++i) {
      const auto [v, w] = numbers[i];
      // Fields 13 wide take 6 digits after the point and fields 20 wide take 13. Both fill the
      // width exactly for a negative number with a two-digit exponent.
      text += E(v, w, w == 13 ? 6 : 13, S.DExponent);
      // A line ends after every perLine-th field and after the last: 13 single values fill lines
      // of 6, 6 and 1.
      if (i % perLine == perLine - 1 || i + 1 == numbers.size()) text += n;
    }
  }
  return text + "    -1" + n;
}

// A data set of another kind (a header, 151), to be passed over.
std::string OtherDataSet(int Number) {
  // The third line begins like a delimiter but has text after it; the tests expect the whole set
  // to be passed over.
  return "    -1\n" + I(Number, 6) + "\nmodel\n    -1 is not alone here\n    -1\n";
}

class Uff58Test : public testing::TempDirectoryTest {
 protected:
  // Each call writes the text over the same file, r.uff, before opening it.
  std::unique_ptr<TRecording> Open(const std::string& Text, const TOpenOptions& Options = {}) {
    return TRecording::Open(Write("r.uff", Text), Options);
  }
  // The first value stored under Key, or "(none)" when no fact has it.
  static std::string Fact(const TChannel& C, const std::string& Key) {
    for (const auto& [k, v] : C.Facts)
      if (k == Key) return v;
    return "(none)";
  }
};

// Decimals of seven significant digits, which a text field of E13.6 or
// E20.13 holds exactly.
std::vector<double> Decimals(size_t N, double Scale) {
  std::vector<double> v(N);
  for (size_t i = 0; i < N; ++i)
    v[i] = std::stod(E(
        Scale * (static_cast<double>(i % 7) * 0.3125 - 1.234567 + static_cast<double>(i) * 1.1e-3),
        0, 6));
  return v;
}

TEST_F(Uff58Test, TextSingleTimeDataWithTouchingFieldsCrLfAndAShortLastLine) {
  TSet s;
  s.Re = Decimals(13, -1.0);  // 13 values: two full lines and one of one
  s.Eol = "\r\n";
  const std::string text = DataSet(s);
  // With a Scale of -1, the fourth value "2.937670E-01" is followed directly by "-1.983300E-02",
  // so the search finds their join.
  ASSERT_NE(text.find("E-01-"), std::string::npos) << "fields must touch";
  auto r = Open(text);
  ASSERT_EQ(r->ChannelCount(), 1);
  const TChannel& c = r->Channel(0);
  EXPECT_EQ(r->Format(), "UFF 58, ASCII");
  // Named by its description (ID line 1), which no other data set shares.
  EXPECT_EQ(c.Name, "accelerometer bearing 2");
  EXPECT_EQ(c.Unit, "m/s^2");
  // 1 / 1.953125E-05 is exactly 51200.
  EXPECT_EQ(c.SampleRate, 51200.0);
  EXPECT_EQ(c.Start, 0.0);
  EXPECT_EQ(c.Length, 13);
  EXPECT_EQ(c.Time, "2026-03-14T09:26:53");
  EXPECT_TRUE(c.Playable) << c.Refusal;
  EXPECT_FALSE(c.Complex);
  EXPECT_EQ(Fact(c, "description"), "accelerometer bearing 2");
  EXPECT_EQ(Fact(c, "function"), "1 time response");
  EXPECT_EQ(Fact(c, "response node"), "12");
  // Direction 1 is reported as +X.
  EXPECT_EQ(Fact(c, "response direction"), "+X");
  EXPECT_EQ(Fact(c, "ordinate"), "real single");
  EXPECT_EQ(Fact(c, "abscissa"), "even: 0 s + k * 1.953125e-05 s");
  EXPECT_EQ(Fact(c, "ordinate type"), "12 acceleration, \"Acceleration\" in m/s^2");
  EXPECT_EQ(r->RecordCount(0), 1);
  std::vector<float> out(13);
  // Read returns 0 because no value is non-finite.
  EXPECT_EQ(r->Read(0, 1, out.data()), 0);
  for (size_t i = 0; i < 13; ++i) EXPECT_EQ(out[i], static_cast<float>(s.Re[i])) << i;
}

// Every ordinate type, spacing and byte order reads back the values written:
// exactly for binary data and for the decimals the text holds.
TEST_F(Uff58Test, EveryLayoutReadsBackItsValues) {
  struct TCase {
    const char* Name;
    int OrdinateType;
    bool Even;
    int Binary;
    bool DExponent;
  };
  const TCase cases[] = {
      {"text real double", 4, true, 0, false},
      {"text real double, D", 4, true, 0, true},
      {"text complex single", 5, true, 0, false},
      {"text complex double", 6, true, 0, false},
      {"text uneven single", 2, false, 0, false},
      {"text uneven double", 4, false, 0, false},
      {"text uneven complex single", 5, false, 0, false},
      {"text uneven complex double", 6, false, 0, false},
      {"58b LE single", 2, true, 1, false},
      {"58b BE single", 2, true, 2, false},
      {"58b LE double", 4, true, 1, false},
      {"58b BE double", 4, true, 2, false},
      {"58b BE complex double uneven", 6, false, 2, false},
      {"58b LE complex single", 5, true, 1, false},
  };
  // A fixed seed gives the same values in every run.
  std::mt19937 rng(58);
  std::uniform_real_distribution<double> any(-1e3, 1e3);
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TSet s;
    s.OrdinateType = k.OrdinateType;
    s.Even = k.Even;
    s.Binary = k.Binary;
    s.DExponent = k.DExponent;
    const size_t n = 11;
    // Binary data stores bits, so any random doubles come back. Text holds only what E13.6 or
    // E20.13 prints, so Decimals are used there.
    if (k.Binary) {
      for (size_t i = 0; i < n; ++i) s.Re.push_back(any(rng)), s.Im.push_back(any(rng));
    } else {
      s.Re = Decimals(n, 2.5);
      s.Im = Decimals(n, -0.75);
    }
    // An uneven abscissa that is not evenly spaced: frequencies of a
    // spectrum, say.
    for (size_t i = 0; i < n; ++i) s.X.push_back(static_cast<double>(i * i) * 0.5);
    // Real types keep no imaginary parts, so DataSet writes none.
    if (!IsComplex(s)) s.Im.clear();
    auto r = Open(DataSet(s));
    ASSERT_EQ(r->ChannelCount(), 1);
    const TChannel& c = r->Channel(0);
    EXPECT_EQ(c.Complex, IsComplex(s));
    // Only real data on an even abscissa plays. The refusal names complex values first, then the
    // uneven abscissa.
    EXPECT_EQ(c.Playable, !IsComplex(s) && k.Even) << c.Refusal;
    const char* refusal = IsComplex(s) ? "complex values" : (k.Even ? "" : "uneven abscissa");
    EXPECT_EQ(c.Refusal, refusal);
    std::vector<double> x, re, im;
    r->ReadValues(0, x, re, im);
    ASSERT_EQ(re.size(), n);
    ASSERT_EQ(im.size(), IsComplex(s) ? n : 0u);
    const bool dbl = IsDouble(s);
    // Single-precision sets keep only the float nearest each value.
    const auto stored = [&](double v) {
      return dbl ? v : static_cast<double>(static_cast<float>(v));
    };
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(re[i], stored(s.Re[i])) << i;
      if (IsComplex(s)) {
        EXPECT_EQ(im[i], stored(s.Im[i])) << i;
      }
      // An even abscissa is rebuilt from the minimum 0 and the increment; an uneven one must equal
      // the written values themselves.
      EXPECT_EQ(x[i], k.Even ? static_cast<double>(i) * 1.953125e-05 : s.X[i]) << i;
    }
    if (c.Playable) {
      std::vector<float> out(n);
      r->Read(0, 1, out.data());
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(out[i], static_cast<float>(s.Re[i])) << i;
    }
    EXPECT_EQ(r->Format(), k.Binary == 0   ? "UFF 58, ASCII"
                           : k.Binary == 1 ? "UFF 58, binary, little-endian"
                                           : "UFF 58, binary, big-endian");
  }
}

TEST_F(Uff58Test, SeveralDataSetsBesideOthersAreChannelsNamedByNodeAndDirection) {
  TSet a;
  a.Re = {1, 2, 3};
  TSet b = a;  // the same node and direction again
  // Not a date, so this channel's time must be empty.
  b.Id3 = "taken on the 3rd";
  TSet scalar = a;
  scalar.Direction = 0;
  scalar.Node = 3;
  // A start of 0.5 s and an increment of 1 ms give Start 0.5 and 1000 Hz.
  scalar.Minimum = 0.5;
  scalar.Increment = "1.0E-03";
  scalar.Binary = 2;
  TSet frf = a;
  frf.Function = 4;
  frf.Node = 5;
  frf.Direction = -6;
  frf.AbscissaType = 18;
  frf.AbscissaUnits = "Hz";
  frf.DenominatorUnits = "N";
  frf.OrdinateType = 6;
  // Type 6 is complex double, so frf needs an imaginary part for each of its three points.
  frf.Im = {0, 0, 1};
  // Data sets 151, 164 and 2411 stand between the four data sets 58 and yield no channels.
  const std::string text = OtherDataSet(151) + DataSet(a) + OtherDataSet(164) + DataSet(b) +
                           DataSet(scalar) + OtherDataSet(2411) + DataSet(frf);
  auto r = Open(text);
  ASSERT_EQ(r->ChannelCount(), 4);
  EXPECT_EQ(r->Channel(0).Name, "12+X");
  EXPECT_EQ(r->Channel(1).Name, "12+X#2");
  EXPECT_EQ(r->Channel(1).Time, "");
  EXPECT_EQ(r->Channel(2).Name, "3");
  EXPECT_EQ(r->Channel(2).Start, 0.5);
  EXPECT_EQ(r->Channel(2).SampleRate, 1000.0);
  EXPECT_EQ(r->Format(), "UFF 58, ASCII and binary, big-endian");
  const TChannel& f = r->Channel(3);
  EXPECT_EQ(f.Name, "5-Zr");
  // The unit is the ordinate's units over the denominator's.
  EXPECT_EQ(f.Unit, "m/s^2/N");
  EXPECT_FALSE(f.Playable);
  EXPECT_EQ(f.Refusal, "holds a frequency response function (type 4), not time samples");
  EXPECT_EQ(f.SampleRate, 0.0);
  EXPECT_EQ(Fact(f, "abscissa type"), "18 frequency, \"Time\" in Hz");
  EXPECT_EQ(r->FindChannel("12+X#2"), 1);
  std::vector<float> out(3);
  r->Read(1, 1, out.data());
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3}));
  // Read refuses a channel that is not playable, while ReadValues below still gives all its
  // values.
  EXPECT_THROW(r->Read(3, 1, out.data()), EInOutError);
  std::vector<double> x, re, im;
  r->ReadValues(3, x, re, im);
  EXPECT_EQ(im, (std::vector<double>{0, 0, 1}));
}

// When a channel can be played, and why not otherwise.
TEST_F(Uff58Test, PlayableOnlyAsTimeSamples) {
  struct TCase {
    const char* Name;
    int Function;
    int AbscissaType;
    std::string Increment;
    bool Playable;
    const char* Refusal;
    double SampleRate;
  };
  // 1 / 2.44141E-04 is about 4095.99 and is taken as the whole number 4096. 1 / 2.44150E-04, about
  // 4095.84, is expected as it stands.
  const TCase cases[] = {
      {"general, abscissa unknown", 0, 0, "1.0E-03", true, "", 1000},
      {"time, abscissa in time", 1, 17, "2.5E-04", true, "", 4000},
      // Six digits cannot tell 4096 Hz from 4095.99: the whole number it is.
      {"six digits of a whole rate", 1, 17, "2.44141E-04", true, "", 4096},
      {"six digits of another rate", 1, 17, "2.44150E-04", true, "", 1 / 2.44150E-04},
      // A shortest exact text is taken as it stands.
      {"exact short text", 1, 17, "3E-06", true, "", 1 / 3E-06},
      {"auto spectrum", 2, 18, "1.0E+00", false,
       "holds an auto spectrum (type 2), not time samples", 0},
      {"time over frequency", 1, 18, "1.0E+00", false,
       "the abscissa is frequency (type 18), not time", 0},
      {"increment 0", 1, 17, "0.00000E+00", false, "abscissa increment is 0", 0},
      {"increment negative", 1, 17, "-1.0E-03", false, "abscissa increment is -0.001", 1000},
      {"increment infinite", 1, 17, "1.0E+999", false, "abscissa increment is not a finite number",
       0},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TSet s;
    s.Function = k.Function;
    s.AbscissaType = k.AbscissaType;
    s.Increment = k.Increment;
    s.Re = {1, 2};
    auto r = Open(DataSet(s));
    EXPECT_EQ(r->Channel(0).Playable, k.Playable);
    EXPECT_EQ(r->Channel(0).Refusal, k.Refusal);
    // The rate is checked only where the case plays.
    if (k.Playable) {
      EXPECT_EQ(r->Channel(0).SampleRate, k.SampleRate);
    }
  }
}

// ID line 3's date and time as ISO 8601, or nothing when it is not one.
TEST_F(Uff58Test, TimeFromIdLine3) {
  // Two-digit years up to 69 read as 20xx and from 70 as 19xx, while four-digit years stand as
  // given. A date alone gives a date without a time. An impossible day or hour, an unknown month
  // or a one-digit day gives nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"14-MAR-26 09:26:53", "2026-03-14T09:26:53"},
      {"01-jan-1999 00:00:00", "1999-01-01T00:00:00"},
      {"  31-Dec-69 23:59:59  ", "2069-12-31T23:59:59"},
      {"01-JAN-70 00:00:00", "1970-01-01T00:00:00"},
      {"29-FEB-24 12:00:00", "2024-02-29T12:00:00"},
      {"14-MAR-26", "2026-03-14"},
      {"29-FEB-25 12:00:00", ""},
      {"14-MAR-26 24:00:00", ""},
      {"14-XYZ-26 09:26:53", ""},
      {"3-MAR-26 09:26:53", ""},
      {"NONE", ""},
  };
  for (const auto& [line, iso] : cases) {
    TSet s;
    s.Id3 = line;
    s.Re = {1};
    EXPECT_EQ(Open(DataSet(s))->Channel(0).Time, iso) << line;
  }
}

TEST_F(Uff58Test, AnUnevenAbscissaThatIsEvenPlays) {
  TSet s;
  s.Even = false;
  s.Re = Decimals(9, 1.0);
  // Abscissas 0.25, 0.375, ..., 1.25 are uneven in form but spaced 0.125 s, which gives 8 Hz
  // starting at 0.25.
  for (int i = 0; i < 9; ++i) s.X.push_back(0.25 + i * 0.125);
  auto r = Open(DataSet(s));
  const TChannel& c = r->Channel(0);
  EXPECT_TRUE(c.Playable) << c.Refusal;
  EXPECT_EQ(c.SampleRate, 8.0);
  EXPECT_EQ(c.Start, 0.25);
  EXPECT_EQ(Fact(c, "abscissa"), "uneven, evenly spaced: 0.25 s + k * 0.125 s");
  std::vector<float> out(9);
  r->Read(0, 1, out.data());
  EXPECT_EQ(out[8], static_cast<float>(s.Re[8]));
}

// Data sets longer than the reader's window on the file (64 KiB), text and
// binary, one after another: lines cut by the window, binary data passed
// over by seeking, an uneven abscissa read at once.
TEST_F(Uff58Test, DataSetsLongerThanTheReadersWindow) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> any(-1, 1);
  TSet text;
  // 30011 single values make 5002 text lines of at most 79 bytes, about 395 000 bytes, several
  // times the 64 KiB window.
  text.Re = Decimals(30011, 3.0);
  TSet even;
  even.Binary = 1;
  even.Node = 2;
  TSet uneven;
  uneven.Binary = 2;
  uneven.OrdinateType = 4;
  uneven.Even = false;
  uneven.Node = 3;
  // 40000 single values are 160 000 bytes of binary data.
  for (int i = 0; i < 40000; ++i) even.Re.push_back(any(rng));
  // 10000 uneven doubles are 20000 eight-byte numbers, 160 000 bytes. The abscissa steps by 0.5
  // plus a varying 0, 0.125 or 0.25, so it is not evenly spaced and the channel cannot play.
  for (int i = 0; i < 10000; ++i)
    uneven.X.push_back(i * 0.5 + (i % 3) * 0.125), uneven.Re.push_back(any(rng));
  TSet last;
  last.Node = 4;
  last.Re = {1, 2, 3};
  const std::string file = DataSet(text) + DataSet(even) + DataSet(uneven) + DataSet(last);
  // 4 << 16 is 262144 bytes, four windows.
  ASSERT_GT(file.size(), 4u << 16);
  auto r = Open(file);
  ASSERT_EQ(r->ChannelCount(), 4);
  std::vector<double> x, re, im;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const TSet& s = k == 0 ? text : k == 1 ? even : k == 2 ? uneven : last;
    r->ReadValues(k, x, re, im);
    ASSERT_EQ(re.size(), s.Re.size());
    for (size_t i = 0; i < re.size(); ++i) {
      // Single-precision sets are compared with their float values; the double set is compared
      // exactly.
      ASSERT_EQ(re[i], IsDouble(s) ? s.Re[i] : static_cast<float>(s.Re[i])) << i;
      if (!s.Even) {
        ASSERT_EQ(x[i], s.X[i]) << i;
      }
    }
    if (r->Channel(k).Playable) {
      std::vector<float> out(s.Re.size());
      r->Read(k, 1, out.data());
      for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<float>(s.Re[i])) << i;
    }
  }
  EXPECT_FALSE(r->Channel(2).Playable);
}

TEST_F(Uff58Test, ADataSetBeyondTheLimitIsListedButNotRead) {
  TSet s;
  s.Re = Decimals(20, 1.0);
  // A limit of 10 samples against a set of 20, in text and in binary. The channel is still listed
  // with its length, but reading it must fail.
  for (int binary : {0, 1}) {
    s.Binary = binary;
    TOpenOptions o;
    o.MaxSamples = 10;
    TSet small;
    small.Node = 2;
    small.Re = {4, 5};
    auto r = Open(DataSet(s) + DataSet(small), o);
    ASSERT_EQ(r->ChannelCount(), 2);
    EXPECT_EQ(r->Channel(0).Length, 20);
    std::vector<float> out(20);
    try {
      r->Read(0, 1, out.data());
      ADD_FAILURE() << "read beyond the limit";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("more than the limit of 10"), std::string::npos)
          << e.what();
    }
    // The two-value set after it is still read.
    r->Read(1, 1, out.data());
    EXPECT_EQ(out[1], 5.0f);
  }
}

// Damaged files: a clear message naming the file and where.
TEST_F(Uff58Test, DamagedFilesFailWithLineOrByte) {
  TSet good;
  good.Re = Decimals(8, 1.0);
  const std::string text = DataSet(good);
  TSet bin = good;
  bin.Binary = 1;
  const std::string binary = DataSet(bin);
  // Replaces the first occurrence. A pattern that is not found is reported, and the text is
  // returned unchanged.
  const auto replace = [](std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  // The start of record 7, line 9.
  const size_t header = text.find("       2         8") - 2;
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Message;
  };
  // The binary set ends with 32 data bytes (8 singles) and the 8 characters of newline, delimiter
  // and newline, so this is the byte offset where the data begins.
  const std::string dataAt = std::to_string(binary.size() - 8 - 32);
  TSet many = good;
  // A count far beyond the 8 values the file holds.
  many.Count = 100000;
  TSet zero = good;
  zero.Count = 0;
  TSet type = good;
  type.OrdinateType = 3;
  TSet binMany = bin;
  // Ten digits fill the count's field, and the value is beyond 32 bits.
  binMany.Count = 9999999999;
  // In the second-to-last case a text set follows a binary one; after binary data, places are
  // given by byte, here the start of record 7 in the appended text.
  const TCase cases[] = {
      {"empty file", "", "no data set 58: the file holds no data sets"},
      {"only other data sets", OtherDataSet(151) + OtherDataSet(2411),
       "no data set 58 (the file holds data sets 151, 2411)"},
      {"not a universal file", "time;value\n0;1\n", "line 1: expected the delimiter"},
      {"truncated header", text.substr(0, header), "line 2: the file ends inside the header"},
      {"header ended by a delimiter", text.substr(0, header) + "    -1\n",
       "line 9: the data set 58 begun at line 1 ends inside its header"},
      {"text in a number field", replace(text, "       2         8", "       2       8x8"),
       "line 9, columns 11-20 (number of data values): text in a number field \"8x8\""},
      {"text in a value", replace(text, "-1.234567E+00", "-1.2345x7E+00"),
       "line 14, columns 1-13 (value): text in a number field \"-1.2345x7E+00\""},
      {"missing increment", replace(text, "1.953125E-05", "            "),
       "line 9, columns 44-56 (abscissa increment): a missing field"},
      {"count larger than the file", DataSet(many),
       "line 13: the header counts 100000 values, more than the rest of the file"},
      {"count larger than the data", replace(text, "       2         8", "       2         9"),
       "line 16: data set 58 begun at line 1 ends after 8 of its 9 values"},
      {"count smaller than the data", replace(text, "       2         8", "       2         7"),
       "line 15: more values than the 7 the header of data set 58 at line 1 counts"},
      {"count 0", DataSet(zero), "line 9, columns 11-20 (number of data values): not at least 1"},
      {"unknown ordinate type", DataSet(type), "(ordinate data type): an unknown type"},
      {"missing delimiter", text.substr(0, text.size() - 7),
       "line 1: data set 58 has no closing delimiter"},
      {"missing delimiter of another data set", "    -1\n   151\nmodel\n",
       "line 1: data set 151 has no closing delimiter"},
      {"binary byte count mismatch", replace(binary, "          32", "          28"),
       "data set 58b (line 2), data at byte " + dataAt +
           ": 28 bytes of data announced, but 8 real single values "
           "take 32"},
      {"binary count larger than the file", DataSet(binMany),
       "the header counts 9999999999 real single values, more than the"},
      {"binary data cut short", binary.substr(0, binary.size() - 20),
       "values, more than the 20 bytes left"},
      {"text after binary data, placed by byte",
       binary + replace(text, "       2         8", "       2       8x8"),
       "byte " + std::to_string(binary.size() + text.find("       2         8") - 2) +
           ", columns 11-20 (number of data values): text in a number field"},
      {"binary byte order 3", replace(binary, "58b     1", "58b     3"),
       "line 2, columns 8-13 (byte order): neither 1 (little-endian) nor 2 (big-endian): \"3\""},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    const std::string file = Write("bad.uff", k.Text);
    try {
      TRecording::Open(file);
      ADD_FAILURE() << "opened";
    } catch (const EInOutError& e) {
      const std::string m = e.what();
      // Every message must start with the file's path and a colon.
      EXPECT_EQ(m.rfind(file + ": ", 0), 0u) << m;
      EXPECT_NE(m.find(k.Message), std::string::npos) << m;
    }
  }
}

// The library's writer: binary keeps every bit; text double keeps every
// float; text single keeps six significant digits.
TEST_F(Uff58Test, WriterRoundTrips) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> bits;
  std::vector<float> a(1001), b(1001);
  for (size_t i = 0; i < a.size(); ++i) {
    // Random bit patterns, retried until finite, cover every exponent and sign.
    do a[i] = std::bit_cast<float>(bits(rng));
    while (!std::isfinite(a[i]));
    // b holds (i - 500.25) times powers of two from 2^-30 to 2^29, each exact in a float.
    b[i] = std::ldexp(static_cast<float>(i) - 500.25f, static_cast<int>(i % 60) - 30);
  }
  // Negative zero, the smallest denormal, infinity and NaN lead channel a.
  a[0] = -0.0f;
  a[1] = std::numeric_limits<float>::denorm_min();
  a[2] = std::numeric_limits<float>::infinity();
  a[3] = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    const char* Name;
    TSampleEncoding Encoding;
    bool Binary;
    bool Exact;
  };
  // Only text single is inexact, keeping six significant digits.
  const TCase cases[] = {{"binary single", TSampleEncoding::Float32, true, true},
                         {"binary double", TSampleEncoding::Float64, true, true},
                         {"text double", TSampleEncoding::Float64, false, true},
                         {"text single", TSampleEncoding::Float32, false, false}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TWriteOptions o;
    o.Channels = {"bearing DE vertical", "b"};
    o.Units = {"m/s^2", "mm/s"};
    o.SampleRate = 48000;
    o.Encoding = k.Encoding;
    o.Binary = k.Binary;
    // A year two digits would not give back.
    o.Time = "1969-07-20T20:17:40";
    const std::string file = Path("w.uff");
    auto w = TChannelWriter::Create(file, o);
    const float* channels[] = {a.data(), b.data()};
    // 600 + 401 = 1001 frames, written in two calls.
    w->Write(channels, 600);
    channels[0] += 600;
    channels[1] += 600;
    w->Write(channels, 401);
    w->Close();
    auto r = TRecording::Open(file);
    ASSERT_EQ(r->ChannelCount(), 2);
    for (int c = 0; c < 2; ++c) {
      const TChannel& ch = r->Channel(c);
      // The writer gives each data set the channel's name as its description.
      EXPECT_EQ(ch.Name, o.Channels[c]);
      EXPECT_EQ(ch.Unit, o.Units[c]);
      // The rate is compared as a float, since the increment is written in decimal.
      EXPECT_EQ(static_cast<float>(ch.SampleRate), 48000.0f);
      EXPECT_EQ(ch.Time, o.Time);
      EXPECT_EQ(ch.Length, 1001);
      EXPECT_TRUE(ch.Playable) << ch.Refusal;
      EXPECT_EQ(Fact(ch, "description"), o.Channels[c]);
      // The response entity field holds 10 characters, so the name is cut to its first 10.
      EXPECT_EQ(Fact(ch, "response entity"), o.Channels[c].substr(0, 10));
      std::vector<float> out(1001);
      // Channel a holds one infinity and one NaN, which Read reports as 2.
      EXPECT_EQ(r->Read(c, 1, out.data()), 2 * (c == 0));  // the infinity and the NaN
      const std::vector<float>& in = c == 0 ? a : b;
      for (size_t i = 0; i < in.size(); ++i) {
        if (std::isnan(in[i])) {
          EXPECT_TRUE(std::isnan(out[i]));
        } else if (k.Exact) {
          // Bits are compared, not values, so -0.0 must keep its sign and the denormal its exact
          // value.
          EXPECT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(in[i])) << i;
        } else if (std::isfinite(in[i]) && std::abs(in[i]) > 1e-37f) {
          EXPECT_NEAR(out[i], in[i], 5e-6 * std::abs(in[i])) << i;
        }
      }
    }
  }
}

// The increment's 13 columns hold enough digits for the sample rate to come
// back to float precision.
TEST_F(Uff58Test, WrittenIncrementGivesBackTheSampleRate) {
  // Whole, fractional, sub-hertz and large rates, including 1e6/3, whose increment has no short
  // decimal form.
  for (double rate : {48000.0, 44100.0, 51200.0, 3000.0, 1e6 / 3, 0.1, 96000.0, 1.0, 12345.678}) {
    TWriteOptions o;
    o.Channels = {"x"};
    o.SampleRate = rate;
    auto w = TChannelWriter::Create(Path("rate.uff"), o);
    const float v = 1;
    w->Write(&v, 1);
    w->Close();
    // The rate read back from the written increment must round to the same float.
    EXPECT_EQ(static_cast<float>(TRecording::Open(Path("rate.uff"))->Channel(0).SampleRate),
              static_cast<float>(rate))
        << rate;
  }
}

TEST_F(Uff58Test, WriterRefusesWhatAUniversalFileCannotHold) {
  TWriteOptions o;
  o.Channels = {"x"};
  o.SampleRate = 100;
  o.Encoding = TSampleEncoding::Int16;
  // Integer encodings are refused for universal files.
  EXPECT_THROW(TChannelWriter::Create(Path("i.uff"), o), EInOutError);
  o.Encoding = TSampleEncoding::Float32;
  // Not an ISO 8601 date and time.
  o.Time = "yesterday";
  EXPECT_THROW(TChannelWriter::Create(Path("t.uff"), o), EInOutError);
  // A day that does not exist would be written as one no reader takes back.
  o.Time = "2026-02-30T00:00:00";
  EXPECT_THROW(TChannelWriter::Create(Path("t.uff"), o), EInOutError);
  o.Time.clear();
  // Creating succeeds with no time set, but closing with no samples written must fail and leave no
  // file behind.
  auto w = TChannelWriter::Create(Path("empty.uff"), o);
  EXPECT_THROW(w->Close(), EInOutError);
  EXPECT_FALSE(std::filesystem::exists(Path("empty.uff")));
  EXPECT_TRUE(std::filesystem::is_empty(FDir));
}

}  // namespace
}  // namespace vandrel::recordings
