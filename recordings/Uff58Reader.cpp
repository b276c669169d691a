// Reading universal files: data sets 58 (a function at a nodal degree of
// freedom), as text and as binary 58b in either byte order. Each data set
// becomes one channel of one record; other data sets are passed over. The
// whole file is parsed when it is opened (data sets are modest), and every
// count a header claims is checked against what the rest of the file can
// hold before memory is taken for it.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CivilTime.h"
#include "Formats.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::recordings::detail {

namespace {

// Strips spaces, tabs, carriage returns and newlines from both ends. The result views the same
// characters as S, so it is valid only while S's storage lives.
std::string_view Trim(std::string_view S) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!S.empty() && blank(S.front())) S.remove_prefix(1);
  while (!S.empty() && blank(S.back())) S.remove_suffix(1);
  return S;
}

// A text field as a user reads it: trimmed, "NONE" (the format's word for
// nothing) as empty.
std::string Label(std::string_view S) {
  S = Trim(S);
  // The comparison is made after trimming and is case-sensitive, so "  NONE " becomes empty but
  // "none" is kept as text.
  if (S == "NONE") return {};
  return std::string(S);
}

std::string Number(double V) {
  char buf[40];
  // Without a format argument, to_chars writes the shortest text that reads back as the same
  // double; 40 bytes is more than any double needs.
  const auto r = std::to_chars(buf, buf + sizeof buf, V);
  return std::string(buf, r.ptr);
}

// Indexed by function type, 0 to 27. Describe treats only types 0 and 1 as time samples;
// FunctionName maps any type outside the table to "unknown function".
const char* const kFunctionNames[] = {"general",
                                      "time response",
                                      "auto spectrum",
                                      "cross spectrum",
                                      "frequency response function",
                                      "transmissibility",
                                      "coherence",
                                      "auto-correlation",
                                      "cross-correlation",
                                      "power spectral density",
                                      "energy spectral density",
                                      "probability density function",
                                      "spectrum",
                                      "cumulative frequency distribution",
                                      "peaks valley",
                                      "stress/cycles",
                                      "strain/cycles",
                                      "orbit",
                                      "mode indicator function",
                                      "force pattern",
                                      "partial power",
                                      "partial coherence",
                                      "eigenvalue",
                                      "eigenvector",
                                      "shock response spectrum",
                                      "finite impulse response filter",
                                      "multiple coherence",
                                      "order function"};

// The significant digits of the mantissa of a number field, trailing zeros
// included ("2.44141E-04", "3.00000E-06": 6). Writers of the fixed format
// print six at least; a text with fewer ("3E-06") is a shortest exact form,
// as precise as a double (17).
int SignificantDigits(std::string_view Field) {
  // Counts the digits before the exponent letter. Signs and the decimal point are passed over, and
  // zeros before the first nonzero digit do not count, including those after the point.
  int digits = 0;
  bool leading = true;
  for (char c : Field) {
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') break;
    if (c < '0' || c > '9') continue;
    // Zeros before the first nonzero digit are not significant: "0.00012" counts two digits, which
    // is below six and so yields 17.
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  // Fewer than six digits means a shortest form and is taken at full double precision; longer
  // fields are capped at 17. For example, "1.234567890E-03" counts 10.
  return digits < 6 ? 17 : std::min(digits, 17);
}

std::string FunctionName(int64_t Type) {
  // The type comes from the file, so both bounds are checked before indexing.
  if (Type >= 0 && Type < static_cast<int64_t>(std::size(kFunctionNames)))
    return kFunctionNames[Type];
  return "unknown function";
}

std::string DataTypeName(int64_t Type) {
  // Codes missing from this table, such as 4, 7, 10 or 14, give "unknown type". Code 0 has its own
  // entry, "unknown".
  static const std::map<int64_t, const char*> names = {{0, "unknown"},
                                                       {1, "general"},
                                                       {2, "stress"},
                                                       {3, "strain"},
                                                       {5, "temperature"},
                                                       {6, "heat flux"},
                                                       {8, "displacement"},
                                                       {9, "reaction force"},
                                                       {11, "velocity"},
                                                       {12, "acceleration"},
                                                       {13, "excitation force"},
                                                       {15, "pressure"},
                                                       {16, "mass"},
                                                       {17, "time"},
                                                       {18, "frequency"},
                                                       {19, "rpm"},
                                                       {20, "order"}};
  const auto it = names.find(Type);
  return it == names.end() ? "unknown type" : it->second;
}

// "+X", "-Yr" (a rotation), "" for a scalar.
std::string DirectionName(int64_t Direction) {
  // Direction 0 marks a scalar and adds nothing to a channel's name.
  if (Direction == 0) return {};
  const int64_t a = Direction < 0 ? -Direction : Direction;
  // Magnitudes above 6 are shown as a signed number, for example -7 as "dir-7".
  if (a > 6) return "dir" + std::to_string(Direction);
  std::string s(1, Direction < 0 ? '-' : '+');
  // Magnitudes 1 to 3 and 4 to 6 both map onto X, Y, Z. For -5: a = 5, (5 - 1) % 3 = 1 gives 'Y',
  // and a > 3 appends 'r', giving "-Yr".
  s += "XYZ"[(a - 1) % 3];
  if (a > 3) s += 'r';
  return s;
}

// "DD-MMM-YY HH:MM:SS" or "DD-MMM-YYYY HH:MM:SS" (time optional) at the start
// of S, as ISO 8601; "" when S does not start with one. Two-digit years
// below 70 are this century's.
std::string IsoTime(std::string_view S) {
  TCivilTime t;
  S = Trim(S);
  // The size check guarantees that the month letters and the second hyphen, at indices 3 to 6,
  // exist before they are read.
  if (!ReadDigits(S, 0, 2, t.Day) || S.size() < 9 || S[2] != '-' || S[6] != '-') return {};
  for (int m = 0; m < 12; ++m) {
    bool same = true;
    for (int i = 0; i < 3; ++i)
      same = same && std::toupper(static_cast<unsigned char>(S[3 + i])) == kMonthNames[m][i];
    if (same) t.Month = m + 1;
  }
  if (t.Month == 0) return {};
  size_t at = 7;
  // A four-digit year is tried first. In "05-MAR-21 10:00:00" it cannot be read, so the two-digit
  // branch takes 21 and makes it 2021, while 85 would become 1985.
  if (ReadDigits(S, at, 4, t.Year)) {
    at += 4;
  } else if (ReadDigits(S, at, 2, t.Year)) {
    t.Year += t.Year < 70 ? 2000 : 1900;
    at += 2;
  } else {
    return {};
  }
  // A digit directly after the year is refused. In "05-MAR-202" the two-digit read takes 20 and
  // the '2' that follows rejects the text, so it is not read as the year 2020.
  if (at < S.size() && S[at] >= '0' && S[at] <= '9') return {};
  if (!ValidDate(t.Year, t.Month, t.Day)) return {};
  const std::string_view rest = Trim(S.substr(at));
  // The clock part is optional. When present, it must start the rest as HH:MM:SS with each part in
  // range; anything after the seconds is not examined.
  if (!rest.empty()) {
    if (!ReadDigits(rest, 0, 2, t.Hour) || rest.size() < 8 || rest[2] != ':' || rest[5] != ':' ||
        !ReadDigits(rest, 3, 2, t.Minute) || !ReadDigits(rest, 6, 2, t.Second) || t.Hour > 23 ||
        t.Minute > 59 || t.Second > 59)
      return {};
    t.HasClock = true;
  }
  return IsoText(t);
}

// One axis of records 8 to 11.
struct TAxis {
  // The specific data type code of the record, named through DataTypeName.
  int64_t Type = 0;
  std::string Label;
  std::string Units;
};

// One data set 58, parsed: header fields, plus where its numbers are kept, either in memory or at
// a byte offset in the file.
struct TDataSet {
  std::string Place;  // of its opening delimiter: "line 12", "byte 4000123"
  int Number = 0;     // 1-based among the file's data sets 58
  bool Binary = false;
  bool BigEndian = false;
  // The five ID lines, read through Label. Describe takes the channel's time from the third and
  // its possible name from the first.
  std::string Id[5];
  int64_t FunctionType = 0;
  std::string ResponseEntity, ReferenceEntity;
  int64_t ResponseNode = 0, ResponseDirection = 0, ReferenceNode = 0, ReferenceDirection = 0;
  // Only 2, 4, 5 and 6 pass ReadHeader. Types 5 and 6 are complex, and types 4 and 6 are double
  // precision.
  int64_t OrdinateType = 0;
  // The number of values (points), not of numbers; ReadHeader ensures it is at least 1.
  int64_t Count = 0;
  // 1 for even spacing, from Minimum and Increment; 0 for uneven, with an abscissa stored before
  // each value.
  int64_t Spacing = 1;
  double Minimum = 0;
  double Increment = 0;
  int IncrementDigits = 6;  // significant digits the increment was written with
  TAxis Axes[4];            // abscissa, ordinate, denominator, z
  // Stays false when the data set has more values than FOptions.MaxSamples. In that case
  // ReadSamples and ReadAllValues refuse the channel.
  bool Loaded = false;
  // The numbers as the file holds them, value by value: abscissa (uneven
  // spacing), real part, imaginary part (complex). Text and uneven binary
  // data are held in Single or Double; even binary data are read from the
  // file when asked for, at Offset.
  std::vector<float> Single;
  std::vector<double> Double;
  // True only for even binary data. Its numbers stay in the file and are read through FHandle on
  // each request.
  bool InFile = false;
  // The file offset of the first data byte, taken before the parser skips past the data.
  int64_t Offset = 0;
  // Set when the file's byte order differs from the host's, so Decode reverses each number's
  // bytes.
  bool Swap = false;

  bool Complex() const { return OrdinateType == 5 || OrdinateType == 6; }
  bool DoublePrecision() const { return OrdinateType == 4 || OrdinateType == 6; }
  // The count of numbers per value: an even real set has 1 and an even complex set 2; an uneven
  // real set has 2 (abscissa, value) and an uneven complex set 3 (abscissa, real, imaginary).
  int Stride() const { return (Spacing == 0 ? 1 : 0) + (Complex() ? 2 : 1); }
  // The bytes per number in the binary form: 8 for double precision, 4 for single.
  int Size() const { return DoublePrecision() ? 8 : 4; }
  // Number I of those held in memory.
  double At(size_t I) const { return DoublePrecision() ? Double[I] : Single[I]; }
  // Number I of binary data at Bytes.
  double Decode(const char* Bytes, size_t I) const {
    // memcpy reads the bytes without needing them aligned. __builtin_bswap64 and __builtin_bswap32
    // are GCC/Clang builtins that reverse byte order.
    if (DoublePrecision()) {
      uint64_t u;
      std::memcpy(&u, Bytes + 8 * I, 8);
      return std::bit_cast<double>(Swap ? __builtin_bswap64(u) : u);
    }
    uint32_t u;
    std::memcpy(&u, Bytes + 4 * I, 4);
    // A single-precision number is reinterpreted as a float and then widened to double, which is
    // exact.
    return std::bit_cast<float>(Swap ? __builtin_bswap32(u) : u);
  }
};

// A recording over one universal file, parsed whole at construction. Channel K corresponds to data
// set FSets[K].
class TUff58Recording final : public TRecording {
 public:
  TUff58Recording(const std::string& File, const TOpenOptions& Options);

 protected:
  void ReadSamples(int K, int64_t First, int64_t Count, float* Out) override;
  void ReadAllValues(int K, std::vector<double>& Abscissa, std::vector<double>& Re,
                     std::vector<double>& Im) override;

 private:
  // The text file, read whole, and the parser's position in it.
  // The file, open while binary data are read from it, and its size.
  struct TCloser {
    // Used as the deleter of FHandle, so the file is closed when the handle is reset or destroyed.
    void operator()(std::FILE* F) const { std::fclose(F); }
  };
  std::unique_ptr<std::FILE, TCloser> FHandle;
  // Measured once in Load; BytesLeft and the count checks are made against this size.
  int64_t FSize = 0;
  // The parser's window on the file: FBuf holds the file's bytes from
  // offset FBufStart on (the file's position is at its end), FBufPos the
  // next one to parse; FScanned how far a line's end has been looked for.
  std::string FBuf;
  size_t FBufPos = 0;
  size_t FScanned = 0;
  int64_t FBufStart = 0;
  // Set when fread returns nothing, which stops further Refill calls. SkipBytes clears it after a
  // seek, because reading can then resume.
  bool FEnd = false;
  // The absolute file offset of the first byte of the line NextLine last returned.
  int64_t FLineStart = 0;
  // Once set, it is never cleared, so every later message in the file gives byte offsets instead
  // of line numbers.
  bool FPastBinary = false;
  // Counts the lines NextLine has returned. Lines are not counted across skipped binary data,
  // which is why byte offsets take over there.
  int64_t FLine = 0;
  // One entry per data set 58 in file order; its index is the channel index K passed to
  // ReadSamples and ReadAllValues.
  std::vector<TDataSet> FSets;

  void Load();
  bool NextLine(std::string_view& Line);
  bool Refill();
  // The absolute file offset of the next byte to parse. Refill and SkipBytes keep this sum correct
  // as the window moves.
  int64_t Offset() const { return FBufStart + static_cast<int64_t>(FBufPos); }
  int64_t BytesLeft() const { return FSize - Offset(); }
  void SkipBytes(int64_t Count);
  void ReadBytes(int64_t At, size_t Count, char* Out);
  std::string Where() const;
  [[noreturn]] void FailAt(const std::string& Place, const std::string& What) const;
  [[noreturn]] void FailField(std::string_view Line, size_t Start, size_t Width, const char* Name,
                              const char* Why) const;
  std::string_view Field(std::string_view Line, size_t Start, size_t Width) const;
  int64_t IntField(std::string_view Line, size_t Start, size_t Width, const char* Name,
                   bool Required) const;
  double RealField(std::string_view Line, size_t Start, size_t Width, const char* Name,
                   bool Required) const;
  template <typename T>
  bool ParseNumber(std::string_view Text, T& Value) const;

  void ReadDataSet(const std::string& OpenLine, std::string_view NumberLine, size_t AfterNumber,
                   bool Binary);
  void ReadHeader(TDataSet& S);
  void ReadAsciiValues(TDataSet& S);
  void ReadBinaryValues(TDataSet& S, int64_t Bytes);
  void SkipDataSet(const std::string& OpenLine, const std::string& Number);
  void ExpectClosingDelimiter(const TDataSet& S);
  void Describe();
};

TUff58Recording::TUff58Recording(const std::string& File, const TOpenOptions& Options)
    : TRecording(File, Options) {
  // Every data set is one record, however long.
  FOptions.BlockLength = 0;
  // Load fills FSets from the whole file. Every value it needs is copied into FSets or located by
  // offset, so the parser's buffer is not needed afterwards.
  Load();
  FBuf.clear();
  FBuf.shrink_to_fit();
  // The file stays open only if some data set reads its values from it on demand; otherwise
  // ReadBytes finds a null handle and reports the failure.
  bool inFile = false;
  for (const TDataSet& s : FSets) inFile = inFile || s.InFile;
  if (!inFile) FHandle.reset();
  // Channels are built only after every data set is known, because naming by description needs all
  // of them.
  Describe();
}

bool TUff58Recording::Refill() {
  if (FEnd) return false;
  // Bytes already parsed are dropped, and FBufStart moves by the same amount, so Offset() still
  // names the same file position. FScanned is shifted too, so the newline search does not start
  // over.
  FBuf.erase(0, FBufPos);
  FBufStart += static_cast<int64_t>(FBufPos);
  FScanned -= std::min(FScanned, FBufPos);
  FBufPos = 0;
  const size_t old = FBuf.size();
  // Appends up to 64 KiB read from the file's current position, which must be the end of the
  // window.
  FBuf.resize(old + (1 << 16));
  const size_t n = std::fread(FBuf.data() + old, 1, 1 << 16, FHandle.get());
  FBuf.resize(old + n);
  // A read of nothing is either an error, which is reported, or end of file, which sets FEnd so
  // that later calls return false at once.
  if (n == 0) {
    if (std::ferror(FHandle.get()))
      Fail("cannot read the file after byte " + std::to_string(Offset()));
    FEnd = true;
  }
  return n > 0;
}

bool TUff58Recording::NextLine(std::string_view& Line) {
  // The search for '\n' starts at the line's first byte. FScanned then records how far it got, so
  // bytes are not searched again after Refill appends more.
  FScanned = FBufPos;
  size_t end;
  while ((end = FBuf.find('\n', FScanned)) == std::string::npos) {
    FScanned = FBuf.size();
    if (!Refill()) break;
  }
  // When no bytes remain, there is no line. A last line without a newline is still returned, as
  // the bytes up to the window's end.
  if (FBufPos >= FBuf.size()) return false;
  FLineStart = Offset();
  const size_t stop = end == std::string::npos ? FBuf.size() : end;
  Line = std::string_view(FBuf).substr(FBufPos, stop - FBufPos);
  // A trailing carriage return is removed, so files with CRLF line ends parse the same as those
  // with LF.
  if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
  FBufPos = end == std::string::npos ? FBuf.size() : end + 1;
  ++FLine;
  return true;
}

void TUff58Recording::SkipBytes(int64_t Count) {
  // When the skipped bytes are already in the window, moving FBufPos is enough.
  if (Count <= static_cast<int64_t>(FBuf.size() - FBufPos)) {
    FBufPos += static_cast<size_t>(Count);
    return;
  }
  // Otherwise the window is emptied and the file is positioned at the target, so the next NextLine
  // refills from just after the skipped bytes.
  FBufStart = Offset() + Count;
  FBuf.clear();
  FBufPos = 0;
  FEnd = false;
  if (fseeko(FHandle.get(), static_cast<off_t>(FBufStart), SEEK_SET) != 0)
    Fail("cannot read the file at byte " + std::to_string(FBufStart));
}

// Count bytes from offset At into Out, outside the parser's window.
void TUff58Recording::ReadBytes(int64_t At, size_t Count, char* Out) {
  // This moves the file's position away from the window's end. A caller that parses afterwards has
  // to seek back, as ReadBinaryValues does.
  if (FHandle == nullptr || fseeko(FHandle.get(), static_cast<off_t>(At), SEEK_SET) != 0 ||
      std::fread(Out, 1, Count, FHandle.get()) != Count)
    Fail("cannot read " + std::to_string(Count) + " bytes at byte " + std::to_string(At) +
         ": the file is shorter than when it was opened");
}

// The line just read: by its number, or by its byte offset once binary data
// have been passed over (their bytes are not lines).
std::string TUff58Recording::Where() const {
  // Line numbers are no longer reliable after binary bytes have been skipped, so byte offsets are
  // used from then on.
  return FPastBinary ? "byte " + std::to_string(FLineStart) : "line " + std::to_string(FLine);
}

void TUff58Recording::FailAt(const std::string& Place, const std::string& What) const {
  Fail(Place + ": " + What);
}

std::string_view TUff58Recording::Field(std::string_view Line, size_t Start, size_t Width) const {
  // A field that starts past a short line is empty, and substr clips a field that runs past the
  // line's end. Without this, substr would throw for Start beyond the line.
  if (Start >= Line.size()) return {};
  return Line.substr(Start, Width);
}

void TUff58Recording::FailField(std::string_view Line, size_t Start, size_t Width, const char* Name,
                                const char* Why) const {
  // The columns are shown 1-based and inclusive: Start 10 and Width 10 read "columns 11-20". The
  // trimmed field text, if any, follows in quotes, which is why some Why texts end with a colon.
  std::string text = Where() + ", columns " + std::to_string(Start + 1) + "-" +
                     std::to_string(Start + Width) + " (" + Name + "): " + Why;
  const std::string_view f = Trim(Field(Line, Start, Width));
  if (!f.empty()) text += " \"" + std::string(f) + "\"";
  Fail(text);
}

int64_t TUff58Recording::IntField(std::string_view Line, size_t Start, size_t Width,
                                  const char* Name, bool Required) const {
  // An empty field yields 0 when it is optional, so absent node and direction fields read as 0.
  std::string_view t = Trim(Field(Line, Start, Width));
  if (t.empty()) {
    if (Required) FailField(Line, Start, Width, Name, "a missing field");
    return 0;
  }
  // from_chars does not accept a leading '+', so it is removed first.
  if (t.front() == '+') t.remove_prefix(1);
  int64_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The range error is checked first; otherwise an oversized number would be reported as text.
  if (r.ec == std::errc::result_out_of_range)
    FailField(Line, Start, Width, Name, "a number out of range");
  // The whole field must be the number: "12a", "1.5" or "1 2" stop from_chars early and are
  // refused.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size())
    FailField(Line, Start, Width, Name, "text in a number field");
  return v;
}

// Fortran's forms too: a D exponent ("1.0D+00") and a leading '+'. A value
// beyond the type's range reads as infinite or 0, as the file's writer
// would have it.
template <typename T>
bool TUff58Recording::ParseNumber(std::string_view Text, T& Value) const {
  const char* p = Text.data();
  const char* end = p + Text.size();
  // One leading '+' is skipped, but a second sign after it, as in "+-1", is refused.
  if (p != end && *p == '+') {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) return false;
  }
  if (p == end) return false;
  const auto fortran = [](char c) { return c == 'D' || c == 'd'; };
  char buf[40];
  // A D exponent is rewritten to E in a local copy, turning "1.0D+00" into "1.0E+00". A text of 40
  // bytes or more is refused rather than copied.
  if (std::find_if(p, end, fortran) != end) {
    if (end - p >= static_cast<std::ptrdiff_t>(sizeof buf)) return false;
    char* q = buf;
    for (; p != end; ++p) *q++ = fortran(*p) ? 'E' : *p;
    p = buf;
    end = q;
  }
  // Both the integer and the real forms are accepted, as are the texts "inf" and "nan", and the
  // whole text must be consumed.
  const auto r = std::from_chars(p, end, Value);
  if (r.ptr != end) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // The mantissa cannot overflow in a field this short: the exponent says
    // which way the value left the range.
    const char* e = std::find_if(p, end, [](char c) { return c == 'e' || c == 'E'; });
    // from_chars leaves Value unchanged on a range error, so the value is set here. For a float,
    // "1.0E+40" becomes +infinity and "-1.0E-50" becomes -0.
    const bool huge = e != end && e + 1 < end && e[1] != '-';
    const T magnitude = huge ? std::numeric_limits<T>::infinity() : T(0);
    Value = *p == '-' ? -magnitude : magnitude;
    return true;
  }
  return r.ec == std::errc();
}

double TUff58Recording::RealField(std::string_view Line, size_t Start, size_t Width,
                                  const char* Name, bool Required) const {
  // This works like IntField but parses through ParseNumber, so Fortran forms and out-of-range
  // values behave as described there.
  const std::string_view t = Trim(Field(Line, Start, Width));
  if (t.empty()) {
    if (Required) FailField(Line, Start, Width, Name, "a missing field");
    return 0;
  }
  double v = 0;
  if (!ParseNumber(t, v)) FailField(Line, Start, Width, Name, "text in a number field");
  return v;
}

void TUff58Recording::Load() {
  // Binary mode keeps byte offsets equal to file offsets, which the 58b data and ReadBytes depend
  // on.
  std::FILE* f = std::fopen(FFile.c_str(), "rb");
  if (f == nullptr) {
    // errno is saved before anything else can overwrite it.
    const int code = errno;
    throw EInOutError(FileErrorText("open", FFile, code), code);
  }
  FHandle.reset(f);
  // The size is found by seeking to the end. A stream that cannot seek, such as a pipe, is
  // refused, because binary data are read later by offset.
  if (fseeko(f, 0, SEEK_END) != 0 || (FSize = ftello(f)) < 0 || fseeko(f, 0, SEEK_SET) != 0)
    Fail("not a file that can be read from any position");

  std::vector<std::string> others;
  std::string_view line;
  // Between data sets, only blank lines or the opening "-1" may appear; any other line stops the
  // parse with its first 40 characters quoted.
  while (NextLine(line)) {
    const std::string_view t = Trim(line);
    if (t.empty()) continue;
    if (t != "-1")
      Fail(Where() + ": expected the delimiter \"    -1\" that opens a data set, found \"" +
           std::string(t.substr(0, 40)) + "\"");
    // The place of the opening delimiter is kept, because later messages refer back to it.
    const std::string open = Where();
    if (!NextLine(line)) Fail(Where() + ": the file ends after a delimiter that opens no data set");
    // The data set's number, then "b" for the binary form.
    const size_t lead = line.find_first_not_of(' ');
    size_t end = lead;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (lead == std::string_view::npos || end == lead)
      Fail(Where() + ": expected a data set's number after the delimiter, found \"" +
           std::string(Trim(line).substr(0, 40)) + "\"");
    const std::string number(line.substr(lead, end - lead));
    // A 'b' or 'B' directly after the digits selects the binary form, and the binary fields start
    // after that letter.
    const bool binary = end < line.size() && (line[end] == 'b' || line[end] == 'B');
    // Only these three spellings count as data set 58; any other number, including "058", is
    // skipped.
    if (number == "58" || number == "0058" || number == "000058") {
      ReadDataSet(open, line, binary ? end + 1 : end, binary);
    } else {
      SkipDataSet(open, number);
      // Each other data set number is listed once, in order of first appearance, for the message
      // below.
      if (std::find(others.begin(), others.end(), number) == others.end()) others.push_back(number);
    }
  }
  if (FSets.empty()) {
    if (others.empty()) Fail("no data set 58: the file holds no data sets");
    std::string list;
    for (const std::string& o : others) list += (list.empty() ? "" : ", ") + o;
    // For example, "no data set 58 (the file holds data sets 151, 164)".
    Fail("no data set 58 (the file holds data sets " + list + ")");
  }
}

// Lines are read until one trims to "-1". Nothing between the delimiters is checked.
void TUff58Recording::SkipDataSet(const std::string& OpenLine, const std::string& Number) {
  std::string_view line;
  while (NextLine(line))
    if (Trim(line) == "-1") return;
  FailAt(OpenLine, "data set " + Number + " has no closing delimiter \"    -1\"");
}

void TUff58Recording::ReadDataSet(const std::string& OpenLine, std::string_view NumberLine,
                                  size_t AfterNumber, bool Binary) {
  FSets.emplace_back();
  // The reference stays valid because nothing is added to FSets until this call returns.
  TDataSet& s = FSets.back();
  s.Place = OpenLine;
  // The count includes only data sets 58, so the first one is 1 even if other data sets come
  // before it.
  s.Number = static_cast<int>(FSets.size());
  s.Binary = Binary;
  const std::string numberPlace = Where();
  int64_t bytes = 0;
  if (Binary) {
    // I6,1A1 hold "58b"; byte order, floating-point format, header lines,
    // bytes of data follow as I6,I6,I12,I12.
    const size_t at = AfterNumber;
    // Four fixed-width fields follow the 'b', at widths 6, 6, 12 and 12. All four are required.
    const int64_t order = IntField(NumberLine, at, 6, "byte order", true);
    const int64_t format = IntField(NumberLine, at + 6, 6, "floating-point format", true);
    const int64_t lines = IntField(NumberLine, at + 12, 12, "header lines", true);
    bytes = IntField(NumberLine, at + 24, 12, "bytes of data", true);
    if (order != 1 && order != 2)
      FailField(NumberLine, at, 6, "byte order", "neither 1 (little-endian) nor 2 (big-endian):");
    if (format != 2)
      FailField(NumberLine, at + 6, 6, "floating-point format",
                "not 2 (IEEE 754), the only one read:");
    if (lines != 11)
      FailField(NumberLine, at + 12, 12, "header lines", "not the 11 of a data set 58:");
    if (bytes < 0) FailField(NumberLine, at + 24, 12, "bytes of data", "a negative count:");
    s.BigEndian = order == 2;
  }
  ReadHeader(s);
  const int64_t values = s.Count;
  const char* kind = s.Complex() ? (s.DoublePrecision() ? "complex double" : "complex single")
                                 : (s.DoublePrecision() ? "real double" : "real single");
  // A MaxSamples of 0 or less sets no limit. Above the limit the header is kept, but the values
  // are not read, and Loaded stays false.
  const bool tooLong = FOptions.MaxSamples > 0 && values > FOptions.MaxSamples;
  if (Binary) {
    const int64_t size = s.DoublePrecision() ? 8 : 4;
    const int64_t left = BytesLeft();
    const std::string where =
        "data set 58b (" + numberPlace + "), data at byte " + std::to_string(Offset()) + ": ";
    // Checked before the product, which a wild count could overflow.
    if (values > left / (size * s.Stride()))
      Fail(where + "the header counts " + std::to_string(values) + " " + kind +
           " values, more than the " + std::to_string(left) + " bytes left in the file hold");
    // The announced byte count must match exactly. For example, 1024 complex double values with
    // even spacing take 1024 * 2 * 8 = 16384 bytes.
    if (values * s.Stride() * size != bytes)
      Fail(where + std::to_string(bytes) + " bytes of data announced, but " +
           std::to_string(values) + " " + kind + " values" +
           (s.Spacing == 0 ? " with their abscissae" : "") + " take " +
           std::to_string(values * s.Stride() * size));
    if (!tooLong) ReadBinaryValues(s, bytes);
    // The data bytes are skipped whether they were read or not, so parsing continues right after
    // them.
    SkipBytes(bytes);
    FPastBinary = true;
    // The newline after the data: the rest of that line must be blank,
    // unless the delimiter follows on it directly.
    std::string_view rest;
    // The next "line" is whatever follows the last data byte up to a newline. If it is the
    // delimiter itself, the data set is done.
    if (NextLine(rest) && Trim(rest) == "-1") return;
    // A blank remainder, or none because the file ended, is left for ExpectClosingDelimiter, which
    // then reports a missing delimiter if needed.
    if (!Trim(rest).empty())
      Fail("data set 58b (" + numberPlace + "), byte " + std::to_string(FLineStart) +
           ": text after the " + std::to_string(bytes) +
           " bytes of data where the closing delimiter belongs");
  } else if (tooLong) {
    std::string_view line;
    // Text values over the limit are passed over line by line up to the delimiter. That delimiter
    // is consumed here, so there is no closing check.
    while (NextLine(line))
      if (Trim(line) == "-1") return;
    FailAt(s.Place, "data set 58 has no closing delimiter \"    -1\"");
  } else {
    ReadAsciiValues(s);
  }
  ExpectClosingDelimiter(s);
}

void TUff58Recording::ReadHeader(TDataSet& S) {
  const std::string first = Where();
  // Copies: the parser's window moves on.
  std::string r[11];
  std::string_view line;
  for (int k = 0; k < 11; ++k) {
    if (!NextLine(line))
      FailAt(first, "the file ends inside the header of data set 58 (after " + std::to_string(k) +
                        " of its 11 records)");
    r[k] = line;
    // "-1" is checked only from the sixth record on, since the five ID lines are free text.
    if (k >= 5 && Trim(r[k]) == "-1")
      Fail(Where() + ": the data set 58 begun at " + S.Place + " ends inside its header (after " +
           std::to_string(k) + " of its 11 records)");
    // Records are parsed as they come, so that a message names their line.
    if (k < 5) {
      S.Id[k] = Label(r[k]);
    } else if (k == 5) {
      const std::string_view l = r[5];
      // Record 6 uses fixed columns: function type at 1-5, response entity at 32-41, node at
      // 42-51, direction at 52-55, then the reference fields at 57-80. Only the function type is
      // required.
      S.FunctionType = IntField(l, 0, 5, "function type", true);
      S.ResponseEntity = Label(Field(l, 31, 10));
      S.ResponseNode = IntField(l, 41, 10, "response node", false);
      S.ResponseDirection = IntField(l, 51, 4, "response direction", false);
      S.ReferenceEntity = Label(Field(l, 56, 10));
      S.ReferenceNode = IntField(l, 66, 10, "reference node", false);
      S.ReferenceDirection = IntField(l, 76, 4, "reference direction", false);
    } else if (k == 6) {
      const std::string_view l = r[6];
      S.OrdinateType = IntField(l, 0, 10, "ordinate data type", true);
      S.Count = IntField(l, 10, 10, "number of data values", true);
      S.Spacing = IntField(l, 20, 10, "abscissa spacing", true);
      if (S.OrdinateType != 2 && S.OrdinateType != 4 && S.OrdinateType != 5 && S.OrdinateType != 6)
        FailField(l, 0, 10, "ordinate data type",
                  "an unknown type (2, 4, 5 or 6: real or complex, single or double precision):");
      // A count of at least 1 is relied on later, by Describe reading the first abscissa and by
      // the size checks.
      if (S.Count <= 0) FailField(l, 10, 10, "number of data values", "not at least 1:");
      if (S.Spacing != 0 && S.Spacing != 1)
        FailField(l, 20, 10, "abscissa spacing", "neither 0 (uneven) nor 1 (even):");
      // The minimum and increment are required only for even spacing; an uneven data set carries
      // an abscissa with each value.
      S.Minimum = RealField(l, 30, 13, "abscissa minimum", S.Spacing == 1);
      S.Increment = RealField(l, 43, 13, "abscissa increment", S.Spacing == 1);
      // The substr start is clamped because substr throws when its start is past the end of the
      // line.
      S.IncrementDigits = SignificantDigits(l.substr(std::min<size_t>(43, l.size()), 13));
      // The z-axis value is parsed only so that a malformed field is reported, and the result is
      // dropped.
      RealField(l, 56, 13, "z-axis value", false);
    } else {
      // Records 8 to 11 fill Axes[0] to Axes[3]: abscissa, ordinate, denominator and z.
      TAxis& a = S.Axes[k - 7];
      a.Type = IntField(r[k], 0, 10, "specific data type", false);
      // The three unit exponents, at columns 11-25, are checked as integers and then discarded.
      for (int e = 0; e < 3; ++e) IntField(r[k], 10 + 5 * e, 5, "unit exponent", false);
      a.Label = Label(Field(r[k], 26, 20));
      a.Units = Label(Field(r[k], 47, 20));
    }
  }
}

void TUff58Recording::ReadAsciiValues(TDataSet& S) {
  const int64_t stride = S.Stride();
  const int64_t left = BytesLeft();
  // A number takes at least two bytes: its field or, last on its line, one
  // digit and the newline.
  if (S.Count > left / (2 * stride))
    Fail(Where() + ": the header counts " + std::to_string(S.Count) +
         " values, more than the rest of the file (" + std::to_string(left) + " bytes) can hold");
  const size_t needed = static_cast<size_t>(S.Count * stride);
  // The fields of one line, by ordinate type and spacing.
  static constexpr size_t kSingle[] = {13, 13, 13, 13, 13, 13};
  static constexpr size_t kDouble[] = {20, 20, 20, 20};
  // For uneven real double data, each line holds two pairs: a 13-wide abscissa and a 20-wide
  // value. For uneven complex double data, each line holds one abscissa and its real and imaginary
  // parts.
  static constexpr size_t kRealUneven[] = {13, 20, 13, 20};
  static constexpr size_t kComplexUneven[] = {13, 20, 20};
  const size_t* widths = kSingle;
  size_t fields = 6;
  if (S.DoublePrecision()) {
    if (S.Spacing == 1) {
      widths = kDouble;
      fields = 4;
    } else if (S.Complex()) {
      widths = kComplexUneven;
      fields = 3;
    } else {
      widths = kRealUneven;
      fields = 4;
    }
  }
  // Reserving is bounded, because the check above ties the count to the file's size.
  if (S.DoublePrecision())
    S.Double.reserve(needed);
  else
    S.Single.reserve(needed);
  size_t got = 0;
  std::string_view line;
  // got counts numbers, not values, so got / stride in the messages gives whole values read.
  while (got < needed) {
    if (!NextLine(line))
      FailAt(S.Place, "the file ends after " + std::to_string(got / stride) + " of the " +
                          std::to_string(S.Count) + " values of data set 58");
    if (Trim(line) == "-1")
      Fail(Where() + ": data set 58 begun at " + S.Place + " ends after " +
           std::to_string(got / stride) + " of its " + std::to_string(S.Count) + " values");
    size_t col = 0;
    // A line may hold fewer fields than the layout allows; the loop stops at the line's end.
    for (size_t k = 0; k < fields && col < line.size(); col += widths[k], ++k) {
      const std::string_view t = Trim(line.substr(col, widths[k]));
      // An empty field ends the line only if nothing follows it; a blank between numbers is
      // reported as a missing value.
      if (t.empty()) {
        if (!Trim(line.substr(col)).empty())
          FailField(line, col, widths[k], "value", "a missing value");
        break;
      }
      // This catches extra numbers on the final line, beyond the count the header gives.
      if (got == needed)
        Fail(Where() + ": more values than the " + std::to_string(S.Count) +
             " the header of data set 58 at " + S.Place + " counts");
      // The abscissa of an uneven double data set is written as single
      // precision text, but is kept at the ordinate's precision.
      bool ok;
      if (S.DoublePrecision()) {
        double v = 0;
        ok = ParseNumber(t, v);
        S.Double.push_back(v);
      } else {
        float v = 0;
        ok = ParseNumber(t, v);
        S.Single.push_back(v);
      }
      // The number is stored before the check, but a failure stops the parse, so the stored value
      // is never used.
      if (!ok) FailField(line, col, widths[k], "value", "text in a number field");
      ++got;
    }
    // After all fields of the layout, the rest of the line must be blank; a seventh column in the
    // single-precision layout is refused.
    if (col < line.size() && !Trim(line.substr(col)).empty())
      Fail(Where() + ": text beyond the " + std::to_string(fields) + " fields of a data line");
  }
  S.Loaded = true;
}

void TUff58Recording::ReadBinaryValues(TDataSet& S, int64_t Bytes) {
  S.Swap = S.BigEndian != (std::endian::native == std::endian::big);
  // This is called before SkipBytes, so Offset() is still the first data byte.
  S.Offset = Offset();
  S.Loaded = true;
  // Even data stay in the file and are read on each request; the parser skips them next.
  if (S.Spacing == 1) {
    S.InFile = true;
    return;
  }
  // An uneven abscissa is looked at when the channel is described.
  std::vector<char> bytes(static_cast<size_t>(Bytes));
  ReadBytes(S.Offset, bytes.size(), bytes.data());
  // ReadBytes moved the file's position, so it is set back to the window's end, where Refill
  // expects to continue reading.
  if (fseeko(FHandle.get(), static_cast<off_t>(FBufStart + static_cast<int64_t>(FBuf.size())),
             SEEK_SET) != 0)
    Fail("cannot read the file at byte " + std::to_string(Offset()));
  // Each number is decoded, so abscissae and values together fill Single or Double with Count *
  // Stride entries.
  const size_t n = bytes.size() / static_cast<size_t>(S.Size());
  if (S.DoublePrecision()) {
    S.Double.resize(n);
    for (size_t i = 0; i < n; ++i) S.Double[i] = S.Decode(bytes.data(), i);
  } else {
    S.Single.resize(n);
    for (size_t i = 0; i < n; ++i) S.Single[i] = static_cast<float>(S.Decode(bytes.data(), i));
  }
}

void TUff58Recording::ExpectClosingDelimiter(const TDataSet& S) {
  std::string_view line;
  while (NextLine(line)) {
    const std::string_view t = Trim(line);
    // Blank lines may come before the closing delimiter; any other text stops the parse.
    if (t.empty()) continue;
    if (t == "-1") return;
    Fail(Where() + ": expected the closing delimiter \"    -1\" of data set 58 begun at " +
         S.Place + " after its " + std::to_string(S.Count) + " values, found \"" +
         std::string(t.substr(0, 40)) + "\"");
  }
  FailAt(S.Place, "data set 58 has no closing delimiter \"    -1\" (the file ends)");
}

// The sample rate of an abscissa increment Step in seconds, written with
// Digits significant digits. A whole number of Hz whose period rounds to
// Step at those digits is taken as that rate, so that 2.44141E-04 s reads
// 4096 Hz, not 4095.99 Hz; other rates are 1 / Step.
double WholeRate(double Step, int Digits) {
  // 1 / Step is returned unless a nearby whole rate reproduces Step to its written digits.
  const double rate = 1 / Step;
  const double whole = std::round(rate);
  // Rates below 1 Hz or above 1e12 Hz are never rounded.
  if (whole < 1 || whole > 1e12) return rate;
  // digit is the value of Step's last written digit. For Step 2.44141E-04 written with 6 digits:
  // floor(log10) = -4, so digit = 1e-9.
  const double digit = std::pow(10.0, std::floor(std::log10(Step)) - (Digits - 1));
  // For that step, |1/4096 - 2.44141e-4| = 3.75e-10, which is at most 5e-10, so the rate is 4096.
  // With 17 digits, only a near-exact match is rounded.
  return std::abs(1 / whole - Step) <= 0.5 * digit ? whole : rate;
}

void TUff58Recording::Describe() {
  bool ascii = false, little = false, big = false;
  std::map<std::string, int> seen;
  for (TDataSet& s : FSets) {
    (s.Binary ? (s.BigEndian ? big : little) : ascii) = true;
    TChannel c;
    // Node 101 with direction 3 gives "101+Z"; a scalar gives just "101".
    const std::string base = std::to_string(s.ResponseNode) + DirectionName(s.ResponseDirection);
    const int repeat = ++seen[base];
    // A repeated name gets a count: the second "101+Z" becomes "101+Z#2".
    c.Name = repeat == 1 ? base : base + "#" + std::to_string(repeat);
    c.Unit = s.Axes[1].Units;
    // The denominator's units divide the ordinate's: "Pa" over "N" gives "Pa/N".
    if (!s.Axes[2].Units.empty()) c.Unit += "/" + s.Axes[2].Units;
    c.Length = s.Count;
    c.Complex = s.Complex();
    c.Time = IsoTime(s.Id[2]);

    // An uneven abscissa that is in fact even (within 1e-6 of its step)
    // plays as even.
    bool even = s.Spacing == 1;
    double start = s.Minimum, step = s.Increment;
    if (!even && s.Loaded && s.Count >= 2) {
      const size_t stride = static_cast<size_t>(s.Stride());
      const size_t n = static_cast<size_t>(s.Count);
      const double x0 = s.At(0);
      // Abscissae sit at every stride-th number. d is the mean step from the first abscissa to the
      // last.
      const double d = (s.At((n - 1) * stride) - x0) / static_cast<double>(n - 1);
      // Decreasing, repeated or non-finite abscissae give a d that fails here, so the data set
      // stays uneven.
      bool regular = std::isfinite(d) && d > 0;
      for (size_t i = 1; regular && i < n; ++i)
        regular = std::abs(s.At(i * stride) - (x0 + static_cast<double>(i) * d)) <= 1e-6 * d;
      if (regular) {
        even = true;
        start = x0;
        step = d;
      }
    } else if (!even && s.Loaded) {
      // A single uneven value starts at its own abscissa. Unread values keep the header's Minimum.
      start = s.At(0);
    }
    // An abscissa of type 0 counts as time only for the two time-sample function types, and its
    // values are then taken as seconds.
    const bool timeAxis = s.Axes[0].Type == 17 ||
                          (s.Axes[0].Type == 0 && (s.FunctionType == 0 || s.FunctionType == 1));
    c.Start = std::isfinite(start) ? start : 0;
    if (even && timeAxis && std::isfinite(step) && step > 0 && std::isfinite(1 / step))
      c.SampleRate = s.Spacing == 1 ? WholeRate(step, s.IncrementDigits) : 1 / step;

    // The first reason that applies is the one given; the function type is checked first.
    if (s.FunctionType != 0 && s.FunctionType != 1) {
      const std::string name = FunctionName(s.FunctionType);
      // The article follows the name's first letter: "holds an auto spectrum (type 2), not time
      // samples", or "holds a frequency response function (type 4), ...".
      c.Refusal = std::string("holds ") + (std::strchr("aeiou", name[0]) ? "an " : "a ") + name +
                  " (type " + std::to_string(s.FunctionType) + "), not time samples";
    } else if (s.Complex()) {
      c.Refusal = "complex values";
    } else if (!even) {
      c.Refusal = "uneven abscissa";
    } else if (!timeAxis) {
      c.Refusal = "the abscissa is " + DataTypeName(s.Axes[0].Type) + " (type " +
                  std::to_string(s.Axes[0].Type) + "), not time";
    } else if (!std::isfinite(step)) {
      c.Refusal = "abscissa increment is not a finite number";
    } else if (step <= 0) {
      c.Refusal = "abscissa increment is " + Number(step);
    } else if (c.SampleRate <= 0) {
      // This is reached when 1 / step is not finite, for example with a denormal step, so no rate
      // was set above.
      c.Refusal = "abscissa increment " + Number(step) + " is too small for a sample rate";
    }
    c.Playable = c.Refusal.empty();

    // Name and value pairs, shown in the order they are added.
    auto& f = c.Facts;
    if (!s.Id[0].empty()) f.emplace_back("description", s.Id[0]);
    f.emplace_back("data set",
                   std::to_string(s.Number) + " (" + s.Place + (s.Binary ? ", binary)" : ")"));
    f.emplace_back("function", std::to_string(s.FunctionType) + " " + FunctionName(s.FunctionType));
    if (!s.ResponseEntity.empty()) f.emplace_back("response entity", s.ResponseEntity);
    f.emplace_back("response node", std::to_string(s.ResponseNode));
    f.emplace_back("response direction", s.ResponseDirection == 0
                                             ? std::string("0 scalar")
                                             : DirectionName(s.ResponseDirection));
    if (!s.ReferenceEntity.empty()) f.emplace_back("reference entity", s.ReferenceEntity);
    // Reference fields are listed only when either one is nonzero.
    if (s.ReferenceNode != 0 || s.ReferenceDirection != 0) {
      f.emplace_back("reference node", std::to_string(s.ReferenceNode));
      f.emplace_back("reference direction", s.ReferenceDirection == 0
                                                ? std::string("0 scalar")
                                                : DirectionName(s.ReferenceDirection));
    }
    f.emplace_back("ordinate", std::string(s.Complex() ? "complex " : "real ") +
                                   (s.DoublePrecision() ? "double" : "single"));
    const std::string& xu = s.Axes[0].Units;
    const std::string unit = xu.empty() ? "" : " " + xu;
    // Three cases: even by header, uneven but found evenly spaced, and truly uneven.
    if (s.Spacing == 1)
      f.emplace_back("abscissa",
                     "even: " + Number(s.Minimum) + unit + " + k * " + Number(s.Increment) + unit);
    else if (even)
      f.emplace_back("abscissa", "uneven, evenly spaced: " + Number(start) + unit + " + k * " +
                                     Number(step) + unit);
    else
      f.emplace_back("abscissa", "uneven: each value with its own abscissa");
    static const char* const kAxes[] = {"abscissa type", "ordinate type", "denominator type",
                                        "z-axis type"};
    for (int a = 0; a < 4; ++a) {
      const TAxis& x = s.Axes[a];
      // The abscissa and ordinate are always listed. The denominator and z axis are listed only
      // when they have a type, label or units.
      if (a >= 2 && x.Type == 0 && x.Units.empty() && x.Label.empty()) continue;
      std::string text = std::to_string(x.Type) + " " + DataTypeName(x.Type);
      if (!x.Label.empty()) text += ", \"" + x.Label + "\"";
      if (!x.Units.empty()) text += " in " + x.Units;
      f.emplace_back(kAxes[a], text);
    }
    // A rate derived from an abscissa of type 0 is listed with a note that seconds were assumed.
    if (timeAxis && s.Axes[0].Type == 0 && c.SampleRate > 0)
      f.emplace_back("sample rate", Number(c.SampleRate) + " Hz (abscissa taken as seconds)");
    for (int k = 1; k < 5; ++k)
      if (!s.Id[k].empty()) f.emplace_back("id line " + std::to_string(k + 1), s.Id[k]);
    if (!s.Loaded)
      f.emplace_back("values", "not read: " + std::to_string(s.Count) +
                                   " values, more than the limit of " +
                                   std::to_string(FOptions.MaxSamples));
    FChannels.push_back(std::move(c));
  }
  // A file whose data sets all carry distinct descriptions (ID line 1), as
  // this program's writer gives each channel its name there, names its
  // channels by them; else by node and direction.
  std::set<std::string> descriptions;
  for (const TDataSet& s : FSets) {
    std::string upper(s.Id[0]);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The loop stops at the first empty description, any spelling of "NONE", or a repeated
    // description. The sizes below then differ, and the node-based names are kept.
    if (s.Id[0].empty() || upper == "NONE" || !descriptions.insert(s.Id[0]).second) break;
  }
  if (descriptions.size() == FSets.size())
    for (size_t k = 0; k < FSets.size(); ++k) FChannels[k].Name = FSets[k].Id[0];

  std::string parts;
  if (ascii) parts = "ASCII";
  if (little) parts += std::string(parts.empty() ? "" : " and ") + "binary, little-endian";
  if (big) parts += std::string(parts.empty() ? "" : " and ") + "binary, big-endian";
  // For example, "UFF 58, ASCII and binary, little-endian".
  FFormat = "UFF 58, " + parts;
}

void TUff58Recording::ReadSamples(int K, int64_t First, int64_t Count, float* Out) {
  // at() throws for a channel index outside FSets.
  const TDataSet& s = FSets.at(static_cast<size_t>(K));
  if (!s.Loaded || First < 0 || Count < 0 || First + Count > s.Count)
    Fail("channel \"" + FChannels[static_cast<size_t>(K)].Name + "\": values not read");
  const size_t stride = static_cast<size_t>(s.Stride());
  const size_t offset = s.Spacing == 0 ? 1 : 0;
  // This is the index of the first ordinate number wanted. For an uneven complex set (stride 3),
  // First 10 gives at = 31.
  size_t at = static_cast<size_t>(First) * stride + offset;
  // Even real single values in host byte order have the same layout as Out, so the bytes are read
  // straight into it.
  if (s.InFile && !s.DoublePrecision() && !s.Swap && stride == 1) {
    ReadBytes(s.Offset + 4 * static_cast<int64_t>(at), static_cast<size_t>(Count) * 4,
              reinterpret_cast<char*>(Out));
  } else if (s.InFile) {
    std::vector<char> bytes(static_cast<size_t>(Count) * stride * static_cast<size_t>(s.Size()));
    // In-file data are always even, so offset is 0 here. Only the numbers covering the requested
    // values are read, and the real part of each is decoded.
    ReadBytes(s.Offset + s.Size() * static_cast<int64_t>(at - offset), bytes.size(), bytes.data());
    for (int64_t i = 0; i < Count; ++i)
      Out[i] = static_cast<float>(s.Decode(bytes.data(), static_cast<size_t>(i) * stride + offset));
  } else if (s.DoublePrecision())
    for (int64_t i = 0; i < Count; ++i, at += stride) Out[i] = static_cast<float>(s.Double[at]);
  else
    for (int64_t i = 0; i < Count; ++i, at += stride) Out[i] = s.Single[at];
}

void TUff58Recording::ReadAllValues(int K, std::vector<double>& Abscissa, std::vector<double>& Re,
                                    std::vector<double>& Im) {
  const TDataSet& s = FSets.at(static_cast<size_t>(K));
  if (!s.Loaded)
    Fail("channel \"" + FChannels[static_cast<size_t>(K)].Name + "\": values not read");
  const size_t n = static_cast<size_t>(s.Count);
  const size_t stride = static_cast<size_t>(s.Stride());
  const size_t offset = s.Spacing == 0 ? 1 : 0;
  std::vector<char> bytes;
  // In-file data are read whole, as Count * Stride numbers, and decoded through the lambda below;
  // in-memory data are indexed directly.
  if (s.InFile) {
    bytes.resize(n * stride * static_cast<size_t>(s.Size()));
    ReadBytes(s.Offset, bytes.size(), bytes.data());
  }
  const auto at = [&](size_t I) { return s.InFile ? s.Decode(bytes.data(), I) : s.At(I); };
  Abscissa.resize(n);
  Re.resize(n);
  // Im is left empty for real data and sized to n for complex data.
  Im.assign(s.Complex() ? n : 0, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const size_t k = i * stride;
    // An even abscissa is computed from the header: with Minimum 0 and Increment 0.001, value 5
    // has abscissa 0.005.
    Abscissa[i] = s.Spacing == 0 ? at(k) : s.Minimum + static_cast<double>(i) * s.Increment;
    Re[i] = at(k + offset);
    if (s.Complex()) Im[i] = at(k + offset + 1);
  }
}

}  // namespace

std::unique_ptr<TRecording> OpenUff58(const std::string& File, const TOpenOptions& Options) {
  // The constructor parses the whole file, so every format error appears here, before a recording
  // is returned.
  return std::make_unique<TUff58Recording>(File, Options);
}

}  // namespace vandrel::recordings::detail
