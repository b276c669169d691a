// Writing universal files: one data set 58 (time response, even abscissa in
// seconds) per channel, as text or as binary 58b little-endian. A data set's
// header states its count, so the samples are held in memory and the file
// is written whole when it is closed.
//
// Text keeps what its fields can: single precision is written E13.5 (six
// significant digits, not exact); double precision E20.12 (thirteen, which
// gives back every float exactly, but not every double). Binary data are
// the samples' exact bits.
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CivilTime.h"
#include "Formats.h"
#include "vandrel/platform/Exceptions.h"
#include "vandrel/platform/SysUtils.h"

namespace vandrel::recordings::detail {

namespace {

// ISO 8601 "2026-03-14T09:26:53" (or a date alone) as ID line 3 holds it,
// "14-MAR-26 09:26:53"; four digits of the year outside 1970..2069, which
// two digits would not give back. "" when Iso is not such a time.
std::string UffTime(const std::string& Iso) {
  TCivilTime t;
  if (!ParseIsoTime(Iso, t)) return {};
  char buf[64];  // room for any int the compiler cannot bound
  const bool shortYear = t.Year >= 1970 && t.Year < 2070;
  std::snprintf(buf, sizeof buf, shortYear ? "%02d-%s-%02d" : "%02d-%s-%04d", t.Day,
                kMonthNames[t.Month - 1], shortYear ? t.Year % 100 : t.Year);
  std::string text = buf;
  if (t.HasClock) {
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.Hour, t.Minute, t.Second);
    text += buf;
  }
  return text;
}

// V in scientific notation with Digits after the point and an upper-case
// exponent ("-1.23450E+00"), independent of the C locale.
std::string Scientific(double V, int Digits) {
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific, Digits);
  std::string text(buf, r.ptr);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

// Text right-aligned in Width columns.
std::string Right(const std::string& Text, size_t Width) {
  return Text.size() >= Width ? Text : std::string(Width - Text.size(), ' ') + Text;
}

// The abscissa increment of a sample rate in its field of 13 columns with
// as many digits as the sample rate needs: E13.5 would keep six, too few to
// give back a rate such as 48000 Hz to float precision. A blank before it
// is kept where 12 columns suffice, so that the fields stay apart; a reader
// taking the field's width reads every digit either way.
std::string IncrementText(double SampleRate) {
  const double increment = 1 / SampleRate;
  const auto givesBack = [SampleRate](const std::string& Text) {
    double v = 0;
    std::from_chars(Text.data(), Text.data() + Text.size(), v);
    return static_cast<float>(1 / v) == static_cast<float>(SampleRate);
  };
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, increment);
  std::string shortest(buf, r.ptr);
  for (char& c : shortest)
    if (c == 'e') c = 'E';
  if (shortest.size() <= 12) return shortest;
  // The most digits in Width columns, with the exponent's leading zero
  // dropped ("E-5") where that gains one.
  const auto densest = [increment](size_t Width) {
    std::string text;
    for (int digits = 16; digits >= 0; --digits) {
      text = Scientific(increment, digits);
      if (text.size() <= Width) return text;
      const size_t e = text.find('E');
      while (e + 2 < text.size() - 1 && text[e + 2] == '0') text.erase(e + 2, 1);
      if (text.size() <= Width) return text;
    }
    return text;
  };
  // An increment that 13 columns hold exactly (1/4096 s: "2.44140625E-4")
  // is written exactly, so that a reader gives back the very rate.
  const std::string full = densest(13);
  double back = 0;
  std::from_chars(full.data(), full.data() + full.size(), back);
  if (back == increment) return full;
  std::string text = densest(12);
  return givesBack(text) ? text : full;
}

// Free text for a field of Width columns: control characters as blanks, cut
// at Width without splitting a UTF-8 character, blank-padded.
std::string TextField(const std::string& Text, size_t Width) {
  std::string s = Text.substr(0, Width);
  if (Text.size() > Width)
    while (!s.empty() && (static_cast<unsigned char>(Text[s.size()]) & 0xC0) == 0x80) s.pop_back();
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  s.resize(Width, ' ');
  return s;
}

class TUff58Writer final : public TChannelWriter {
 public:
  TUff58Writer(const std::string& File, const TWriteOptions& Options);
  ~TUff58Writer() override;

 protected:
  void Append(const float* const* Channels, int64_t Frames) override;
  void Finish() override;
  void Abandon() override;

 private:
  std::FILE* FOut = nullptr;
  std::string FTime;  // ID line 3
  std::vector<std::vector<float>> FSamples;

  void Put(const std::string& Text);
  std::string DataSet(size_t K) const;
};

TUff58Writer::TUff58Writer(const std::string& File, const TWriteOptions& Options)
    : TChannelWriter(File, Options) {
  if (FOptions.Encoding != TSampleEncoding::Float32 &&
      FOptions.Encoding != TSampleEncoding::Float64)
    Fail(
        "a universal file holds single or double precision values, not integers "
        "(choose 32-bit or 64-bit floating point)");
  for (const std::string& unit : FOptions.Units)
    if (unit.size() > 20)
      Fail("the unit \"" + unit + "\" is longer than the 20 characters a universal file holds");
  if (!FOptions.Time.empty()) {
    FTime = UffTime(FOptions.Time);
    if (FTime.empty())
      Fail("the time \"" + FOptions.Time + "\" is not ISO 8601 (\"2026-03-14T09:26:53\")");
  }
  FSamples.resize(FOptions.Channels.size());
  errno = 0;
  FOut = std::fopen(FTempFile.c_str(), "wb");
  if (FOut == nullptr) {
    const int code = errno;
    throw EInOutError(FileErrorText("create", FTempFile, code), code);
  }
}

TUff58Writer::~TUff58Writer() {
  if (FOut != nullptr) std::fclose(FOut);
  FOut = nullptr;
}

void TUff58Writer::Append(const float* const* Channels, int64_t Frames) {
  for (size_t k = 0; k < FSamples.size(); ++k)
    FSamples[k].insert(FSamples[k].end(), Channels[k], Channels[k] + Frames);
}

void TUff58Writer::Abandon() {
  if (FOut != nullptr) std::fclose(FOut);
  FOut = nullptr;
}

void TUff58Writer::Put(const std::string& Text) {
  if (std::fwrite(Text.data(), 1, Text.size(), FOut) != Text.size()) {
    const int code = errno;
    throw EInOutError(FileErrorText("write", FTempFile, code), code);
  }
}

std::string TUff58Writer::DataSet(size_t K) const {
  const std::vector<float>& x = FSamples[K];
  const bool dbl = FOptions.Encoding == TSampleEncoding::Float64;
  const size_t bytes = x.size() * (dbl ? 8 : 4);
  std::string s;
  s.reserve(bytes * (FOptions.Binary ? 1 : 4) + 1024);
  char line[128];
  s += "    -1\n";
  if (FOptions.Binary) {
    std::snprintf(line, sizeof line, "%6d%c%6d%6d%12d%12llu%6d%6d%12d%12d\n", 58, 'b', 1, 2, 11,
                  static_cast<unsigned long long>(bytes), 0, 0, 0, 0);
    s += line;
  } else {
    s += "    58\n";
  }
  const std::string& name = FOptions.Channels[K];
  s += TextField(name, 80) + "\n";
  s += TextField("NONE", 80) + "\n";
  s += TextField(FTime.empty() ? "NONE" : FTime, 80) + "\n";
  s += TextField("NONE", 80) + "\n";
  s += TextField("NONE", 80) + "\n";
  // Time response, response node = channel number, scalar direction.
  std::snprintf(line, sizeof line, "%5d%10d%5d%10d %s%10zu%4d %s%10d%4d\n", 1, 0, 0, 0,
                TextField(name, 10).c_str(), K + 1, 0, TextField("NONE", 10).c_str(), 0, 0);
  s += line;
  std::snprintf(line, sizeof line, "%10d%10zu%10d", dbl ? 4 : 2, x.size(), 1);
  s += line;
  s += Right(Scientific(0, 5), 13) + Right(IncrementText(FOptions.SampleRate), 13) +
       Right(Scientific(0, 5), 13) + "\n";
  const auto axis = [&](int Type, const std::string& Label, const std::string& Units) {
    std::snprintf(line, sizeof line, "%10d%5d%5d%5d %s %s\n", Type, 0, 0, 0,
                  TextField(Label, 20).c_str(),
                  TextField(Units.empty() ? "NONE" : Units, 20).c_str());
    s += line;
  };
  axis(17, "Time", "s");
  axis(0, name, FOptions.Units[K]);
  axis(0, "NONE", "NONE");
  axis(0, "NONE", "NONE");
  if (FOptions.Binary) {
    const size_t at = s.size();
    s.resize(at + bytes);
    char* p = s.data() + at;
    for (float v : x) {
      if (dbl) {
        uint64_t u = std::bit_cast<uint64_t>(static_cast<double>(v));
        if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap64(u);
        std::memcpy(p, &u, 8);
        p += 8;
      } else {
        uint32_t u = std::bit_cast<uint32_t>(v);
        if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
        std::memcpy(p, &u, 4);
        p += 4;
      }
    }
    s += '\n';
  } else {
    const size_t perLine = dbl ? 4 : 6;
    const size_t width = dbl ? 20 : 13;
    for (size_t i = 0; i < x.size(); ++i) {
      s += Right(Scientific(x[i], dbl ? 12 : 5), width);
      if (i % perLine == perLine - 1 || i + 1 == x.size()) s += '\n';
    }
  }
  s += "    -1\n";
  return s;
}

void TUff58Writer::Finish() {
  if (FSamples.front().empty())
    Fail("no samples were written: a universal file's data set holds at least one value");
  for (size_t k = 0; k < FSamples.size(); ++k) {
    Put(DataSet(k));
    std::vector<float>().swap(FSamples[k]);
  }
  std::FILE* f = FOut;
  FOut = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) {
    const int code = errno;
    throw EInOutError(FileErrorText("write", FTempFile, code), code);
  }
}

}  // namespace

std::unique_ptr<TChannelWriter> CreateUff58Writer(const std::string& File,
                                                  const TWriteOptions& Options) {
  return std::make_unique<TUff58Writer>(File, Options);
}

}  // namespace vandrel::recordings::detail
