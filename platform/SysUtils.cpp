#include "vandrel/platform/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "vandrel/platform/Exceptions.h"

namespace vandrel {

namespace {

std::atomic<char> gDecimalSeparator{'.'};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Decides whether a decimal text that std::from_chars found out of range lies
// above the range (true) or below it. [p, e) is a syntactically valid number
// without sign, with '.' as its separator.
bool IsAboveRange(const char* p, const char* e) {
  // Effective decimal exponent of the first significant digit.
  long long position = 0;  // digits before the separator, counted from the first significant one
  bool significant = false;
  bool afterSeparator = false;
  for (; p != e && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      afterSeparator = true;
    } else if (!significant) {
      if (*p != '0') {
        significant = true;
        if (!afterSeparator) position = 1;
      } else if (afterSeparator) {
        --position;
      }
    } else if (!afterSeparator) {
      ++position;
    }
  }
  if (!significant) return false;
  long long exponent = 0;
  if (p != e) {
    ++p;  // the 'e'
    bool negative = false;
    if (p != e && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p != e; ++p) {
      if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return position + exponent > 0;
}

// Parses [p, e) after the caller has taken the sign off and mapped the
// decimal separator to '.'.
bool ParseUnsigned(const char* p, const char* e, double& Value) {
  if (p == e || !(IsDigit(*p) || *p == '.')) return false;  // no "inf", "nan", second sign
  double v = 0;
  auto [ptr, ec] = std::from_chars(p, e, v, std::chars_format::general);
  if (ptr != e) return false;
  if (ec == std::errc::result_out_of_range) {
    if (IsAboveRange(p, e)) return false;
    v = 0;
  } else if (ec != std::errc()) {
    return false;
  }
  Value = v;
  return true;
}

}  // namespace

char DecimalSeparator() {
  return gDecimalSeparator.load(std::memory_order_relaxed);
}

void SetDecimalSeparator(char Value) {
  gDecimalSeparator.store(Value, std::memory_order_relaxed);
}

bool FileExists(const std::string& FileName) {
  if (FileName.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(FileName, ec);
}

std::string ExtractFileExt(const std::string& FileName) {
  const std::string::size_type dot = FileName.find_last_of("./");
  if (dot == std::string::npos || FileName[dot] != '.') return std::string();
  return FileName.substr(dot);
}

bool TryStrToInt(std::string_view S, int32_t& Value) {
  const char* p = S.data();
  const char* e = p + S.size();
  while (p != e && *p == ' ') ++p;
  bool negative = false;
  if (p != e && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == e || !IsDigit(*p)) return false;
  // Parsed as 64 bits so that -2147483648 converts like every other value.
  int64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(p, e, magnitude);
  if (ec != std::errc() || ptr != e) return false;
  const int64_t v = negative ? -magnitude : magnitude;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(const std::string& S) {
  int32_t v = 0;
  if (!TryStrToInt(S, v)) throw EConvertError("'" + S + "' is not a valid integer value");
  return v;
}

namespace {

// Any text TryStrToFloat accepts: blanks, signs, the host's separator.
bool TryStrToFloatFull(std::string_view S, double& Value) {
  const char* p = S.data();
  const char* e = p + S.size();
  while (p != e && *p == ' ') ++p;
  while (e != p && e[-1] == ' ') --e;
  bool negative = false;
  if (p != e && (*p == '+' || *p == '-')) negative = *p++ == '-';

  double v = 0;
  const char separator = DecimalSeparator();
  if (separator == '.') {
    if (!ParseUnsigned(p, e, v)) return false;
  } else {
    // std::from_chars knows only '.': map the host's separator onto it, and
    // a '.' onto a character that no number contains.
    char local[128];
    std::string heap;
    char* q = local;
    const std::size_t n = static_cast<std::size_t>(e - p);
    if (n > sizeof local) {
      heap.resize(n);
      q = heap.data();
    }
    for (std::size_t i = 0; i < n; ++i) {
      const char c = p[i];
      q[i] = c == separator ? '.' : (c == '.' ? '#' : c);
    }
    if (!ParseUnsigned(q, q + n, v)) return false;
  }
  Value = negative ? -v : v;
  return true;
}

}  // namespace

bool TryStrToFloat(std::string_view S, double& Value) {
  // Readers convert millions of values: the plain form of a number (no
  // blanks, no '+', '.' as separator) goes straight to std::from_chars,
  // whose grammar for it is TryStrToFloat's; everything else takes the full
  // path.
  const char* p = S.data();
  const char* const e = p + S.size();
  if (DecimalSeparator() == '.' && p != e) {
    const char* d = p + (*p == '-');
    if (d != e && (IsDigit(*d) || *d == '.')) {
      double v;
      const auto [ptr, ec] = std::from_chars(p, e, v, std::chars_format::general);
      if (ptr == e && ec == std::errc()) {
        Value = v;
        return true;
      }
    }
  }
  return TryStrToFloatFull(S, Value);
}

double StrToFloat(const std::string& S) {
  double v = 0;
  if (!TryStrToFloat(S, v)) throw EConvertError("'" + S + "' is not a valid floating point value");
  return v;
}

std::unique_ptr<float[]> AllocFloats(size_t Count) {
  try {
    return std::make_unique_for_overwrite<float[]>(Count);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

std::unique_ptr<float[]> AllocZeroedFloats(size_t Count) {
  try {
    return std::make_unique<float[]>(Count);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

std::string Reason(int Code) {
  return Code != 0 ? std::string(std::strerror(Code)) : "unknown error";
}

std::string FileErrorText(std::string_view Verb, const std::string& FileName,
                          std::string_view Why) {
  std::string text = "Cannot ";
  text.append(Verb);
  text += " file \"" + FileName + "\". ";
  text.append(Why);
  return text;
}

std::string FileErrorText(std::string_view Verb, const std::string& FileName, int Code) {
  return FileErrorText(Verb, FileName, Reason(Code));
}

std::FILE* CreateFileBeside(const std::string& FileName, std::string& TempName) {
  static std::atomic<unsigned> counter{0};
  int code = 0;
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    const auto now = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long tag =
        now ^ (static_cast<unsigned long long>(counter.fetch_add(1)) << 40) ^ attempt;
    char hex[17];
    const auto r = std::to_chars(hex, hex + sizeof hex - 1, tag & 0xFFFFFFFFFFFFull, 16);
    TempName = FileName + ".~" + std::string(hex, r.ptr) + ".tmp";
    errno = 0;
    // "x": a name that is taken is refused rather than written over.
    if (std::FILE* f = std::fopen(TempName.c_str(), "wbx")) return f;
    code = errno;
    if (code != EEXIST) break;
  }
  TempName.clear();
  throw EInOutError(FileErrorText("create", FileName, code), code);
}

bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace vandrel
