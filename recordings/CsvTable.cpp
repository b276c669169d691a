// Reading and writing CSV tables as PLCs, data loggers and spreadsheets
// export them: a header row naming the columns, a time column (or a sample
// rate given by the caller), one row per sample instant.
//
// The reader parses the whole table when it opens (CSV files are text and
// modest) and keeps each channel's values as doubles: ReadValues gives them
// exactly as written, Read rounds them to float. The file is read in chunks
// and nothing is allocated but for what was actually read; the row count is
// bounded by TOpenOptions::MaxSamples.
//
// The rules, as a user meets them:
// - Separator: ',', ';' or tab, whichever splits the first row into several
//   fields and the next few rows into as many fields that read as numbers
//   (the most fields among equals). With ';' or tab, numbers may carry a
//   decimal comma ("1,25"); a table uses one kind of decimal mark throughout.
// - Header: the first row is a header when one of its fields is neither a
//   number nor a date-time; else the table has none, its columns are named
//   "ch1", "ch2", ... and it has no time column. Fields may be quoted (""
//   stands for a quote inside; a field cannot span lines); a unit at the end
//   of a header in brackets or parentheses ("Accel X [g]", "speed (rpm)")
//   becomes the channel's unit and the rest its name. Two channels of one
//   name are refused.
// - Time column: the first column named "t" or starting with "time" in any
//   letter case ("time_s", "Time (s)", "timestamp"), in seconds unless its
//   unit (or a suffix "_ms", "_us", "_ns") says ms, us, ns, min or h; its
//   first stamp becomes the channels' Start. Or ISO date-times
//   ("2026-03-14T09:26:53.125", a space for the 'T' too), counted in seconds
//   from the first one, which becomes the channels' Time.
// - Sample rate: from the time column, (rows - 1) / (last stamp - first
//   stamp), taken to the decimal with the fewest digits that the first and
//   last stamps' printed precision allows, within 1e-5 at most (stamps
//   printed with 6 decimals at 51.2 kHz over a second give 51200 Hz, not
//   51199.98). Without a time column the caller gives the rate; with both,
//   they must agree within 1e-6 relative plus the stamps' printed precision,
//   and the given rate is used.
// - Even stamps: every step between two rows must lie within a quarter of
//   the table's typical (median) step of it. That accepts stamps rounded to
//   their printed decimals as long as the rounding stays well below a
//   quarter step (6 decimals: up to about 200 kHz) and refuses a missing or
//   a repeated row (a step off by a whole step), naming its line.
// - Blank lines at the end, a byte-order mark, CR LF line ends and a last
//   line without a line end are accepted; "nan", "inf", "-inf" are values
//   (Read counts them as sensor faults); an empty field, text in a number
//   field or a row with another number of fields is refused with its line
//   (1-based, as an editor counts) and column.
//
// The writer prints a header "time_s" and "name [unit]" per channel, then a
// row per frame: the time k / rate and each sample in the shortest text
// that reads back to the same double and float, so that a table written and
// read again holds the very samples.
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Formats.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::recordings::detail {

namespace {

// A line longer than this is not a CSV row anybody exported.
constexpr size_t kMaxLine = size_t{16} << 20;
constexpr size_t kChunk = size_t{1} << 16;
// Split refuses a row of more fields (and its message names the figure).
constexpr size_t kMaxColumns = 65536;
// Rows looked at, after the first, to choose the separator.
constexpr size_t kProbeRows = 4;
// A number field longer than this is not a number.
constexpr size_t kMaxNumber = 128;

struct TFileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};
using TFileHandle = std::unique_ptr<std::FILE, TFileCloser>;

// The file's lines, read in chunks; a line ends at LF, a CR before it is
// dropped. A line handed out stays valid until the next call.
class TLineSource {
 public:
  explicit TLineSource(const std::string& File) : FName(File) {
    errno = 0;
    FHandle.reset(std::fopen(File.c_str(), "rb"));
    if (!FHandle) {
      const int code = errno;
      throw EInOutError(FileErrorText("open", File, code), code);
    }
    FBuffer.resize(kChunk);
  }

  // The next line and its number (1-based); false at the end of the file.
  bool Next(std::string_view& Line, int64_t& Number) {
    for (;;) {
      const char* begin = FBuffer.data() + FBegin;
      if (const void* lf = std::memchr(begin, '\n', FEnd - FBegin)) {
        const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - begin);
        Hand(Line, Number, n, n + 1);
        return true;
      }
      if (FEof) {
        if (FBegin == FEnd) return false;
        Hand(Line, Number, FEnd - FBegin, FEnd - FBegin);
        return true;
      }
      Fill();
    }
  }

 private:
  void Hand(std::string_view& Line, int64_t& Number, size_t Length, size_t Consumed) {
    Line = std::string_view(FBuffer.data() + FBegin, Length);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    FBegin += Consumed;
    Number = ++FLine;
  }

  void Fill() {
    if (FBegin > 0) {
      std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
      FEnd -= FBegin;
      FBegin = 0;
    }
    if (FEnd == FBuffer.size()) {
      if (FBuffer.size() >= kMaxLine)
        throw EInOutError(FName + ": line " + std::to_string(FLine + 1) + " is longer than " +
                          std::to_string(kMaxLine >> 20) + " MiB; not a CSV table");
      FBuffer.resize(FBuffer.size() * 2);
    }
    errno = 0;
    const size_t got = std::fread(FBuffer.data() + FEnd, 1, FBuffer.size() - FEnd, FHandle.get());
    if (got == 0) {
      if (std::ferror(FHandle.get())) {
        const int code = errno;
        throw EInOutError(FileErrorText("read", FName, code), code);
      }
      FEof = true;
    }
    FEnd += got;
  }

  std::string FName;
  TFileHandle FHandle;
  std::vector<char> FBuffer;
  size_t FBegin = 0;
  size_t FEnd = 0;
  bool FEof = false;
  int64_t FLine = 0;
};

bool IsBlank(std::string_view Line) {
  return Line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view Trim(std::string_view S) {
  if (S.empty() || (S.front() != ' ' && S.front() != '\t' && S.back() != ' ' && S.back() != '\t'))
    return S;
  const size_t first = S.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return S.substr(first, S.find_last_not_of(" \t") - first + 1);
}

// A field's text for a message: quoted, at most about 40 characters, with
// what cannot be printed shown as '?'.
std::string Shown(std::string_view Text) {
  constexpr size_t kShown = 40;
  std::string s = "\"";
  for (size_t i = 0; i < Text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(Text[i]);
    s += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  if (Text.size() > kShown) s += "...";
  return s + "\"";
}

// One row split into fields. Quoted fields are unquoted into Pool, which is
// reserved to the line's length first so that the views into it stay valid.
struct TSplit {
  std::vector<std::string_view> Fields;
  std::string Pool;
  // Where splitting failed: the 1-based column and why; 0 when it did not.
  size_t BadColumn = 0;
  const char* Why = "";
};

bool Split(std::string_view Line, char Sep, TSplit& Out) {
  Out.Fields.clear();
  Out.BadColumn = 0;
  auto tooMany = [&Out] {
    if (Out.Fields.size() < kMaxColumns) return false;
    Out.BadColumn = Out.Fields.size() + 1;
    Out.Why = "more fields than a table may have columns (65536)";
    return true;
  };
  if (Line.find('"') == std::string_view::npos) {
    size_t start = 0;
    for (;;) {
      if (tooMany()) return false;
      const size_t end = Line.find(Sep, start);
      if (end == std::string_view::npos) {
        Out.Fields.push_back(Line.substr(start));
        return true;
      }
      Out.Fields.push_back(Line.substr(start, end - start));
      start = end + 1;
    }
  }
  Out.Pool.clear();
  Out.Pool.reserve(Line.size());
  size_t i = 0;
  for (;;) {
    if (tooMany()) return false;
    size_t j = i;
    while (j < Line.size() && Line[j] == ' ') ++j;
    if (j < Line.size() && Line[j] == '"') {
      const size_t from = Out.Pool.size();
      ++j;
      for (;;) {
        if (j >= Line.size()) {
          Out.BadColumn = Out.Fields.size() + 1;
          Out.Why = "a quote is not closed (a field cannot span lines)";
          return false;
        }
        if (Line[j] == '"') {
          if (j + 1 < Line.size() && Line[j + 1] == '"') {
            Out.Pool += '"';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        Out.Pool += Line[j++];
      }
      Out.Fields.emplace_back(Out.Pool.data() + from, Out.Pool.size() - from);
      while (j < Line.size() && Line[j] == ' ') ++j;
      if (j == Line.size()) return true;
      if (Line[j] != Sep) {
        Out.BadColumn = Out.Fields.size();
        Out.Why = "text after the closing quote";
        return false;
      }
      i = j + 1;
    } else {
      const size_t end = std::min(Line.find(Sep, i), Line.size());
      const std::string_view field = Line.substr(i, end - i);
      if (field.find('"') != std::string_view::npos) {
        Out.BadColumn = Out.Fields.size() + 1;
        Out.Why = "a quote inside a field that does not start with one";
        return false;
      }
      Out.Fields.push_back(field);
      if (end == Line.size()) return true;
      i = end + 1;
    }
  }
}

// How a table writes its decimal mark; decided by the first number that
// carries one.
enum class TDecimal { Unknown, Point, Comma };

enum class TNumberError { None, Empty, Text, Range, Mark };

// Parses a number field (spaces around it allowed): a decimal, "nan",
// "inf", "-inf". With Comma allowed, a decimal comma is read as a point.
TNumberError ParseNumber(std::string_view Field, bool CommaAllowed, TDecimal& Mark, double& Value) {
  Field = Trim(Field);
  if (Field.empty()) return TNumberError::Empty;
  char copy[kMaxNumber];
  if (CommaAllowed && Mark != TDecimal::Point) {
    if (Field.find(',') != std::string_view::npos) {
      if (Field.size() > sizeof copy) return TNumberError::Text;
      if (Field.find('.') != std::string_view::npos) return TNumberError::Text;
      Mark = TDecimal::Comma;
      std::memcpy(copy, Field.data(), Field.size());
      std::replace(copy, copy + Field.size(), ',', '.');
      Field = std::string_view(copy, Field.size());
    } else if (Mark == TDecimal::Comma && Field.find('.') != std::string_view::npos) {
      return TNumberError::Mark;
    }
  }
  if (CommaAllowed && Mark == TDecimal::Point && Field.find(',') != std::string_view::npos)
    return TNumberError::Mark;
  const char* first = Field.data();
  const char* last = first + Field.size();
  if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, Value);
  if (ec == std::errc::result_out_of_range) return TNumberError::Range;
  if (ec != std::errc() || ptr != last) return TNumberError::Text;
  if (CommaAllowed && Mark == TDecimal::Unknown && Field.find('.') != std::string_view::npos)
    Mark = TDecimal::Point;
  return TNumberError::None;
}

bool LooksNumeric(std::string_view Field, bool CommaAllowed) {
  TDecimal mark = TDecimal::Unknown;
  double v;
  return ParseNumber(Field, CommaAllowed, mark, v) == TNumberError::None;
}

// The resolution a number was printed with, 10^(exponent - decimals), in
// its own unit; 0 for a printed zero, which is exact.
double PrintedQuantum(std::string_view Field) {
  Field = Trim(Field);
  int decimals = 0;
  bool afterMark = false;
  bool nonZero = false;
  size_t i = 0;
  for (; i < Field.size(); ++i) {
    const char c = Field[i];
    if (c == '.' || c == ',') {
      afterMark = true;
    } else if (c >= '0' && c <= '9') {
      if (afterMark) ++decimals;
      if (c != '0') nonZero = true;
    } else if (c == 'e' || c == 'E') {
      break;
    }
  }
  if (!nonZero) return 0;
  int exponent = 0;
  if (i < Field.size()) {
    const char* first = Field.data() + i + 1;
    const char* last = Field.data() + Field.size();
    if (first < last && *first == '+') ++first;
    std::from_chars(first, last, exponent);
  }
  return std::pow(10.0, exponent - decimals);
}

// An ISO 8601 date-time: "2026-03-14T09:26:53.125" or with a space for the
// 'T', optional fraction (point or comma), optional "Z" or "+hh:mm".
struct TStamp {
  int64_t Seconds = 0;  // since 1970-01-01 00:00:00 UTC
  double Fraction = 0;
  int FractionDigits = 0;
};

int64_t DaysFromCivil(int64_t Y, int M, int D) {
  Y -= M <= 2;
  const int64_t era = (Y >= 0 ? Y : Y - 399) / 400;
  const int64_t yoe = Y - era * 400;
  const int64_t doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool ParseStamp(std::string_view Field, TStamp& Out) {
  const std::string_view s = Trim(Field);
  size_t i = 0;
  auto digits = [&](int Count, int& Value) {
    if (i + static_cast<size_t>(Count) > s.size()) return false;
    Value = 0;
    for (int k = 0; k < Count; ++k, ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      Value = Value * 10 + (s[i] - '0');
    }
    return true;
  };
  auto literal = [&](char C) { return i < s.size() && s[i++] == C; };
  int year, month, day, hour, minute, second;
  if (!digits(4, year) || !literal('-') || !digits(2, month) || !literal('-') || !digits(2, day))
    return false;
  if (i >= s.size() || (s[i] != 'T' && s[i] != ' ')) return false;
  ++i;
  if (!digits(2, hour) || !literal(':') || !digits(2, minute) || !literal(':') ||
      !digits(2, second))
    return false;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 60)
    return false;
  Out.Fraction = 0;
  Out.FractionDigits = 0;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    double scale = 0.1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      Out.Fraction += (s[i++] - '0') * scale;
      scale *= 0.1;
      ++Out.FractionDigits;
    }
    if (Out.FractionDigits == 0) return false;
  }
  int offset = 0;
  if (i < s.size() && s[i] == 'Z') {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    const int sign = s[i++] == '-' ? -1 : 1;
    int oh, om;
    if (!digits(2, oh)) return false;
    if (i < s.size() && s[i] == ':') ++i;
    if (!digits(2, om) || oh > 23 || om > 59) return false;
    offset = sign * (oh * 3600 + om * 60);
  }
  if (i != s.size()) return false;
  Out.Seconds =
      DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
  return true;
}

// A header field split into the name and the unit in brackets or
// parentheses at its end.
void SplitUnit(std::string_view Header, std::string& Name, std::string& Unit) {
  Header = Trim(Header);
  Name.assign(Header);
  Unit.clear();
  if (Header.size() < 2) return;
  const char close = Header.back();
  const char open = close == ']' ? '[' : close == ')' ? '(' : '\0';
  if (open == '\0') return;
  const size_t at = Header.rfind(open);
  if (at == std::string_view::npos) return;
  Unit.assign(Trim(Header.substr(at + 1, Header.size() - at - 2)));
  Name.assign(Trim(Header.substr(0, at)));
}

std::string Lower(std::string_view S) {
  std::string s(S);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsTimeName(const std::string& Name) {
  const std::string n = Lower(Name);
  return n == "t" || n.rfind("time", 0) == 0;
}

// Seconds per unit of a time column, from its unit or a suffix of its name
// ("time_ms"); 0 for a unit that is not a time.
double SecondsPer(const std::string& Name, const std::string& Unit) {
  std::string u = Lower(Unit);
  if (u.empty()) {
    const std::string n = Lower(Name);
    for (const char* suffix : {"_s", "_ms", "_us", "_ns"}) {
      const size_t len = std::strlen(suffix);
      if (n.size() > len && n.compare(n.size() - len, len, suffix) == 0) u = suffix + 1;
    }
  }
  struct TUnit {
    const char* Text;
    double Seconds;
  };
  static constexpr TUnit kUnits[] = {
      {"", 1},      {"s", 1},     {"sec", 1},          {"second", 1},       {"seconds", 1},
      {"ms", 1e-3}, {"us", 1e-6}, {"\xC2\xB5s", 1e-6}, {"\xCE\xBCs", 1e-6}, {"ns", 1e-9},
      {"min", 60},  {"h", 3600},
  };
  for (const TUnit& unit : kUnits)
    if (u == unit.Text) return unit.Seconds;
  return 0;
}

// The decimal with the fewest significant digits within Tolerance
// (relative) of Rate.
double Roundest(double Rate, double Tolerance) {
  for (int digits = 1; digits <= 17; ++digits) {
    char text[64];
    const auto r =
        std::to_chars(text, text + sizeof text, Rate, std::chars_format::scientific, digits - 1);
    double candidate = 0;
    std::from_chars(text, r.ptr, candidate);
    if (std::fabs(candidate - Rate) <= Tolerance * Rate) return candidate;
  }
  return Rate;
}

// A channel's values, in blocks that are added as rows come, so that a
// growing table is never copied.
class TColumn {
 public:
  static constexpr size_t kBlock = 32768;

  void Push(double V) {
    if (FSize % kBlock == 0) FBlocks.push_back(std::make_unique_for_overwrite<double[]>(kBlock));
    FBlocks.back()[FSize % kBlock] = V;
    ++FSize;
  }
  double operator[](size_t I) const { return FBlocks[I / kBlock][I % kBlock]; }
  size_t Size() const { return FSize; }

  template <typename T>
  void CopyTo(size_t First, size_t Count, T* Out) const {
    while (Count > 0) {
      const double* block = FBlocks[First / kBlock].get() + First % kBlock;
      const size_t n = std::min(Count, kBlock - First % kBlock);
      for (size_t i = 0; i < n; ++i) Out[i] = static_cast<T>(block[i]);
      Out += n;
      First += n;
      Count -= n;
    }
  }

 private:
  std::vector<std::unique_ptr<double[]>> FBlocks;
  size_t FSize = 0;
};

std::string SeparatorName(char Sep) {
  return Sep == '\t' ? std::string("tab") : "'" + std::string(1, Sep) + "'";
}

class TCsvRecording : public TRecording {
 public:
  TCsvRecording(const std::string& File, const TOpenOptions& Options) : TRecording(File, Options) {
    Load();
  }

 protected:
  void ReadSamples(int K, int64_t First, int64_t Count, float* Out) override {
    FValues[static_cast<size_t>(K)].CopyTo(static_cast<size_t>(First), static_cast<size_t>(Count),
                                           Out);
  }

  void ReadAllValues(int K, std::vector<double>& Abscissa, std::vector<double>& Re,
                     std::vector<double>& Im) override {
    const TChannel& c = FChannels[static_cast<size_t>(K)];
    const TColumn& values = FValues[static_cast<size_t>(K)];
    Re.resize(values.Size());
    values.CopyTo(0, values.Size(), Re.data());
    Im.clear();
    Abscissa.resize(Re.size());
    for (size_t i = 0; i < Re.size(); ++i)
      Abscissa[i] = c.Start + static_cast<double>(i) / c.SampleRate;
  }

 private:
  // Where a field stands, for messages: "line 7, column 3 ("Accel X")".
  std::string Where(int64_t Line, size_t Column) const {
    std::string s = "line " + std::to_string(Line) + ", column " + std::to_string(Column + 1);
    if (FHeader && Column < FHeaders.size()) s += " (" + Shown(FHeaders[Column]) + ")";
    return s;
  }

  [[noreturn]] void FailNumber(TNumberError Error, int64_t Line, size_t Column,
                               std::string_view Field) const {
    const std::string where = Where(Line, Column);
    switch (Error) {
      case TNumberError::Empty:
        Fail(where + ": empty field");
      case TNumberError::Range:
        Fail(where + ": " + Shown(Trim(Field)) + " is beyond the range of numbers");
      case TNumberError::Mark:
        Fail(where + ": " + Shown(Trim(Field)) +
             " mixes decimal marks: the table's numbers use decimal " +
             (FMark == TDecimal::Comma ? "commas" : "points"));
      default:
        Fail(where + ": " + Shown(Trim(Field)) + " is not a number");
    }
  }

  void Load() {
    TLineSource source(FFile);
    std::string_view line;
    int64_t number = 0;

    // The first row and the few after it, copied: they choose the separator.
    std::vector<std::string> probe;
    int64_t firstLine = 0;
    while (probe.size() <= kProbeRows && source.Next(line, number)) {
      if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
      if (IsBlank(line)) {
        if (!probe.empty()) {
          FBlankLine = number;
          break;
        }
        continue;
      }
      if (probe.empty()) firstLine = number;
      probe.emplace_back(line);
    }
    if (probe.empty()) Fail("empty file: no table");
    ChooseSeparator(probe);

    TSplit split;
    size_t row = 0;
    if (!Split(probe[0], FSep, split))
      Fail(Where(firstLine, split.BadColumn - 1) + ": " + split.Why);
    FHeader = false;
    for (std::string_view f : split.Fields) {
      TStamp stamp;
      if (!Trim(f).empty() && !LooksNumeric(f, FSep != ',') && !ParseStamp(f, stamp))
        FHeader = true;
    }
    SetUpColumns(split.Fields);
    if (FHeader) row = 1;

    for (; row < probe.size(); ++row)
      AddRow(probe[row], firstLine + static_cast<int64_t>(row), split);
    if (FBlankLine == 0) {
      while (source.Next(line, number)) {
        if (IsBlank(line)) {
          FBlankLine = number;
          break;
        }
        AddRow(line, number, split);
      }
    }
    // Only blank lines may follow a blank line.
    while (source.Next(line, number))
      if (!IsBlank(line))
        Fail("line " + std::to_string(number) + ": a row after the blank line " +
             std::to_string(FBlankLine));

    Finish();
  }

  // The separator that splits the first row into several fields, every
  // probed row after it into as many, and those rows into numbers; among
  // equals, the one that gives the most fields, else the first of ',', ';',
  // tab. (A table of one column whose numbers carry decimal commas thus gets
  // ';': ',' would split its rows.)
  void ChooseSeparator(const std::vector<std::string>& Probe) {
    TSplit split;
    std::array<size_t, 4> best{};
    FSep = ',';
    char failed = '\0';
    for (const char sep : {',', ';', '\t'}) {
      if (!Split(Probe[0], sep, split)) {
        if (failed == '\0') failed = sep;
        continue;
      }
      const size_t n = split.Fields.size();
      bool consistent = true;
      bool numeric = true;
      for (size_t r = 1; r < Probe.size() && consistent; ++r) {
        consistent = Split(Probe[r], sep, split) && split.Fields.size() == n;
        for (size_t c = 0; c < split.Fields.size() && numeric; ++c) {
          TStamp stamp;
          numeric = LooksNumeric(split.Fields[c], sep != ',') || ParseStamp(split.Fields[c], stamp);
        }
      }
      const std::array<size_t, 4> rank{n >= 2, consistent, consistent && numeric, n};
      if (rank > best) {
        best = rank;
        FSep = sep;
      }
    }
    // No separator splits the first row, and one cannot read it: that one's
    // complaint is the useful one.
    if (best[0] == 0 && failed != '\0') FSep = failed;
  }

  void SetUpColumns(const std::vector<std::string_view>& First) {
    FColumns = First.size();
    FColumnChannel.assign(FColumns, -1);
    std::string name, unit;
    for (size_t c = 0; c < FColumns; ++c) {
      if (!FHeader) {
        FHeaders.push_back("ch" + std::to_string(c + 1));
        name = FHeaders.back();
        unit.clear();
      } else {
        FHeaders.emplace_back(Trim(First[c]));
        SplitUnit(First[c], name, unit);
        if (FTimeColumn < 0 && IsTimeName(name)) {
          FTimeColumn = static_cast<int>(c);
          FSecondsPer = SecondsPer(name, unit);
          if (FSecondsPer == 0)
            Fail("the time column " + Shown(FHeaders[c]) + " is in " + Shown(unit) +
                 "; the units understood are s, ms, us, ns, min and h");
          continue;
        }
        if (name.empty()) name = "ch" + std::to_string(c + 1);
      }
      for (const TChannel& other : FChannels)
        if (other.Name == name)
          Fail("two columns are named " + Shown(name) + " (column " + std::to_string(c + 1) +
               " and an earlier one); rename one in the header");
      FColumnChannel[c] = static_cast<int>(FChannels.size());
      TChannel channel;
      channel.Name = name;
      channel.Unit = unit;
      channel.Facts.emplace_back("column",
                                 std::to_string(c + 1) + " of " + std::to_string(FColumns));
      FChannels.push_back(std::move(channel));
    }
    if (FChannels.empty()) Fail("the table has no column besides the time column");
    FValues.resize(FChannels.size());
  }

  void AddRow(std::string_view Line, int64_t Number, TSplit& Row) {
    if (FOptions.MaxSamples > 0 && FRows >= FOptions.MaxSamples)
      Fail("line " + std::to_string(Number) + ": more than " + std::to_string(FOptions.MaxSamples) +
           " rows, the limit of samples per channel");
    if (!Split(Line, FSep, Row)) Fail(Where(Number, Row.BadColumn - 1) + ": " + Row.Why);
    if (Row.Fields.size() != FColumns)
      Fail("line " + std::to_string(Number) + ": " + std::to_string(Row.Fields.size()) +
           (Row.Fields.size() == 1 ? " field" : " fields") + " where the " +
           (FHeader ? "header has " : "first row has ") + std::to_string(FColumns));
    const bool comma = FSep != ',';
    for (size_t c = 0; c < FColumns; ++c) {
      const std::string_view field = Row.Fields[c];
      if (static_cast<int>(c) == FTimeColumn) {
        AddStamp(field, Number, c);
        continue;
      }
      double value;
      const TNumberError e = ParseNumber(field, comma, FMark, value);
      if (e != TNumberError::None) FailNumber(e, Number, c, field);
      FValues[static_cast<size_t>(FColumnChannel[c])].Push(value);
    }
    if (FRows == 0) FFirstDataLine = Number;
    ++FRows;
  }

  void AddStamp(std::string_view Field, int64_t Number, size_t Column) {
    if (FRows == 0) {
      TStamp stamp;
      FDates = !LooksNumeric(Field, FSep != ',') && ParseStamp(Field, stamp);
    }
    double t;
    if (FDates) {
      TStamp stamp;
      if (!ParseStamp(Field, stamp))
        Fail(Where(Number, Column) + ": " + Shown(Trim(Field)) +
             " is not a date and time like the first row's (2026-03-14T09:26:53.125)");
      if (FRows == 0) {
        FFirstStamp = stamp;
        std::string text(Trim(Field));
        if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
        FTime = text;
      }
      t = static_cast<double>(stamp.Seconds - FFirstStamp.Seconds) +
          (stamp.Fraction - FFirstStamp.Fraction);
      if (FRows == 0) FFirstQuantum = std::pow(10.0, -stamp.FractionDigits);
      FLastFractionDigits = stamp.FractionDigits;
    } else {
      const TNumberError e = ParseNumber(Field, FSep != ',', FMark, t);
      if (e != TNumberError::None) FailNumber(e, Number, Column, Field);
      t *= FSecondsPer;
      if (!std::isfinite(t))
        Fail(Where(Number, Column) + ": a time stamp must be a finite number of seconds");
      // The printed resolution matters for the first and the last stamp
      // only: keep the text, measure it once.
      if (FRows == 0) FFirstQuantum = PrintedQuantum(Field) * FSecondsPer;
      FLastStamp.assign(Field);
    }
    FTimes.Push(t);
  }

  void Finish() {
    if (FRows == 0) Fail(FHeader ? "the table has a header but no rows" : "the table has no rows");
    double rate = FOptions.SampleRate;
    double start = 0;
    if (FTimeColumn < 0) {
      if (!(rate > 0)) Fail("no time column; give the sample rate");
    } else {
      if (!FDates) start = FTimes[0];
      if (FRows < 2 && !(rate > 0))
        Fail("one row: its time stamp gives no sample rate; give the sample rate");
      if (FRows >= 2) rate = RateOfStamps();
    }
    for (TChannel& c : FChannels) {
      c.SampleRate = rate;
      c.Length = FRows;
      c.Start = start;
      c.Time = FTime;
    }
    FFormat = "CSV, " + SeparatorName(FSep) + " separated";
    if (FMark == TDecimal::Comma) FFormat += ", decimal comma";
    if (!FHeader) FFormat += ", no header row";
    if (FTimeColumn >= 0)
      FFormat += ", time column " + Shown(FHeaders[static_cast<size_t>(FTimeColumn)]) +
                 (FDates ? " (date and time)" : "");
    else
      FFormat += ", no time column";
    FTimes = TColumn();
  }

  double RateOfStamps() const {
    const size_t n = FTimes.Size();
    const auto sorted = std::make_unique_for_overwrite<double[]>(n - 1);
    for (size_t i = 1; i < n; ++i) sorted[i - 1] = FTimes[i] - FTimes[i - 1];
    std::nth_element(sorted.get(), sorted.get() + (n - 1) / 2, sorted.get() + (n - 1));
    const double typical = sorted[(n - 1) / 2];
    const int64_t firstLine = FFirstDataLine;
    for (size_t i = 0; i + 1 < n; ++i) {
      const double step = FTimes[i + 1] - FTimes[i];
      if (!(step > 0))
        Fail("line " + std::to_string(firstLine + static_cast<int64_t>(i) + 1) +
             ": the time stamp does not increase (" + Number(FTimes[i + 1]) + " s after " +
             Number(FTimes[i]) + " s)");
      if (!(std::fabs(step - typical) <= typical / 4))
        Fail("line " + std::to_string(firstLine + static_cast<int64_t>(i) + 1) +
             ": uneven time stamps: a step of " + Number(step) + " s where the table steps " +
             Number(typical) + " s (a missing or repeated row?)");
    }
    const double span = FTimes[n - 1] - FTimes[0];
    const double measured = static_cast<double>(n - 1) / span;
    if (!std::isfinite(measured) || !(measured > 0))
      Fail("the time stamps, " + Number(FTimes[0]) + " s to " + Number(FTimes[n - 1]) +
           " s, give no usable sample rate");
    // How far the printed stamps may be off the instants they stand for.
    const double lastQuantum =
        FDates ? std::pow(10.0, -FLastFractionDigits) : PrintedQuantum(FLastStamp) * FSecondsPer;
    const double tolerance = (FFirstQuantum + lastQuantum) / 2 / span + 1e-12;
    const double given = FOptions.SampleRate;
    if (given > 0) {
      if (std::fabs(measured - given) > (1e-6 + tolerance) * given)
        Fail("the time column gives a sample rate of " + Number(measured) +
             " Hz, the sample rate given is " + Number(given) + " Hz");
      return given;
    }
    // Snapping is bounded: a short table of coarse stamps keeps its digits.
    return Roundest(measured, std::min(tolerance, 1e-5));
  }

  static std::string Number(double V) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, V, std::chars_format::general, 10);
    return std::string(text, r.ptr);
  }

  char FSep = ',';
  TDecimal FMark = TDecimal::Unknown;
  bool FHeader = false;
  size_t FColumns = 0;
  std::vector<std::string> FHeaders;
  std::vector<int> FColumnChannel;  // per column: its channel, -1 for the time column
  int FTimeColumn = -1;
  double FSecondsPer = 1;
  bool FDates = false;
  TStamp FFirstStamp;
  std::string FTime;
  double FFirstQuantum = 0;
  std::string FLastStamp;  // the last time field's text
  int FLastFractionDigits = 0;
  int64_t FRows = 0;
  int64_t FFirstDataLine = 0;
  int64_t FBlankLine = 0;
  TColumn FTimes;  // seconds, while loading
  std::vector<TColumn> FValues;
};

class TCsvWriter : public TChannelWriter {
 public:
  TCsvWriter(const std::string& File, const TWriteOptions& Options)
      : TChannelWriter(File, Options) {
    const char sep = FOptions.Separator;
    const char mark = FOptions.Decimal;
    if (sep != ',' && sep != ';' && sep != '\t')
      Fail("a CSV table's separator is ',', ';' or tab, not " + Shown(std::string(1, sep)));
    if (mark != '.' && mark != ',')
      Fail("a CSV table's decimal mark is '.' or ',', not " + Shown(std::string(1, mark)));
    if (mark == ',' && sep == ',') Fail("a decimal comma needs the separator ';' or tab");
    FBuffer = "time_s";
    for (size_t k = 0; k < FOptions.Channels.size(); ++k) {
      std::string header = FOptions.Channels[k];
      if (!FOptions.Units[k].empty()) header += " [" + FOptions.Units[k] + "]";
      if (header.find_first_of("\r\n") != std::string::npos)
        Fail("channel " + Shown(FOptions.Channels[k]) + ": a line break in a name or unit");
      FBuffer += sep;
      AppendHeader(header);
    }
    FBuffer += '\n';
    errno = 0;
    FHandle.reset(std::fopen(TempFile().c_str(), "wb"));
    if (!FHandle) {
      const int code = errno;
      Fail("cannot create \"" + TempFile() + "\": " + Reason(code));
    }
  }

  ~TCsvWriter() override { FHandle.reset(); }

 protected:
  void Append(const float* const* Channels, int64_t Frames) override {
    const char sep = FOptions.Separator;
    const size_t channels = FOptions.Channels.size();
    char text[64];
    for (int64_t i = 0; i < Frames; ++i) {
      const double t = static_cast<double>(FFrames + i) / FOptions.SampleRate;
      AppendNumber(text, std::to_chars(text, text + sizeof text, t).ptr);
      for (size_t k = 0; k < channels; ++k) {
        FBuffer += sep;
        AppendNumber(text, std::to_chars(text, text + sizeof text, Channels[k][i]).ptr);
      }
      FBuffer += '\n';
      if (FBuffer.size() >= kChunk) Flush();
    }
  }

  void Finish() override {
    Flush();
    std::FILE* f = FHandle.release();
    errno = 0;
    if (std::fclose(f) != 0) {
      const int code = errno;
      Fail("cannot write \"" + TempFile() + "\": " + Reason(code));
    }
  }

  void Abandon() override { FHandle.reset(); }

 private:
  void AppendNumber(char* First, char* Last) {
    if (FOptions.Decimal == ',') std::replace(First, Last, '.', ',');
    FBuffer.append(First, Last);
  }

  void AppendHeader(const std::string& Header) {
    const bool quote =
        Header.find_first_of(std::string("\"") + FOptions.Separator) != std::string::npos ||
        Header.front() == ' ' || Header.back() == ' ';
    if (!quote) {
      FBuffer += Header;
      return;
    }
    FBuffer += '"';
    for (char c : Header) {
      if (c == '"') FBuffer += '"';
      FBuffer += c;
    }
    FBuffer += '"';
  }

  void Flush() {
    if (FBuffer.empty()) return;
    errno = 0;
    if (std::fwrite(FBuffer.data(), 1, FBuffer.size(), FHandle.get()) != FBuffer.size()) {
      const int code = errno;
      Fail("cannot write \"" + TempFile() + "\": " + Reason(code));
    }
    FBuffer.clear();
  }

  TFileHandle FHandle;
  std::string FBuffer;
};

}  // namespace

std::unique_ptr<TRecording> OpenCsv(const std::string& File, const TOpenOptions& Options) {
  return std::make_unique<TCsvRecording>(File, Options);
}

std::unique_ptr<TChannelWriter> CreateCsvWriter(const std::string& File,
                                                const TWriteOptions& Options) {
  return std::make_unique<TCsvWriter>(File, Options);
}

}  // namespace vandrel::recordings::detail
