/*
 * Converts option text from the command line into enumeration ordinals, bounded whole numbers,
 * finite floats and comma-separated float lists. Every failure throws EUsageError carrying the
 * option's name and the value as typed. ParseEnumOption lower-cases the value and compares it with
 * each name's prefix-stripped lower-case spelling and with the alias table. The numeric parsers
 * use std::from_chars and reject any value that leaves characters unread.
 */
#include "OptionValues.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "Command.h"

namespace vandrel::host {

std::string LowerCase(std::string Value) {
  for (char& c : Value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Value;
}

std::string EnumOptionName(const std::string& EnumName) {
  // Names of two characters or fewer are kept whole; "wtHanning" becomes "hanning".
  return LowerCase(EnumName.size() > 2 ? EnumName.substr(2) : EnumName);
}

namespace {

// Other names of enumeration values, by the value's own name (whose prefix
// keeps the enumerations apart): the quantity the spectrum calls normal is
// the peak amplitude, and the windows go by scipy's and the textbooks' names
// as well.
struct TAlias {
  const char* EnumName;
  const char* Alias;
};
constexpr TAlias kAliases[] = {
    {"atNormal", "peak"},      {"wtHanning", "hann"},         {"wtBartlet", "bartlett"},
    {"wtBartlet", "triangle"}, {"wtBartlet", "triang"},       {"wtRectangular", "boxcar"},
    {"wtRectangular", "rect"}, {"wtRectangular", "none"},     {"wtFlatTop", "flat-top"},
    {"wtFlatTop", "flat_top"}, {"wtExponent", "exponential"},
};

// Lower must already be lower case, and aliases are compared exactly, so every alias in the table
// has to be written in lower case.
bool Spells(const std::string& EnumName, const std::string& Lower) {
  if (EnumOptionName(EnumName) == Lower) return true;
  for (const TAlias& a : kAliases)
    if (EnumName == a.EnumName && Lower == a.Alias) return true;
  return false;
}

}  // namespace

int ParseEnumOption(const std::string& Option, const std::string& Value,
                    const std::vector<std::string>& Names) {
  const std::string lower = LowerCase(Value);
  std::string accepted;
  for (size_t i = 0; i < Names.size(); ++i) {
    // The first matching name wins, and its position in Names is the ordinal returned.
    if (Spells(Names[i], lower)) return static_cast<int>(i);
    // The message lists the option spellings only, not the aliases.
    accepted += (i ? ", " : "") + EnumOptionName(Names[i]);
  }
  throw EUsageError("invalid " + Option + " '" + Value + "' (accepted: " + accepted + ")");
}

int ParseIntOption(const std::string& Option, const std::string& Value, int Min, int Max) {
  int v = 0;
  // from_chars takes no leading '+' or whitespace, an out-of-range number sets ec, and the end
  // check rejects trailing text such as "12abc".
  const auto [end, ec] = std::from_chars(Value.data(), Value.data() + Value.size(), v);
  if (ec != std::errc() || end != Value.data() + Value.size() || v < Min || v > Max)
    throw EUsageError("invalid " + Option + " '" + Value + "' (a whole number from " +
                      std::to_string(Min) + " to " + std::to_string(Max) + ")");
  return v;
}

float ParseFloatOption(const std::string& Option, const std::string& Value) {
  float v = 0;
  const auto [end, ec] = std::from_chars(Value.data(), Value.data() + Value.size(), v);
  // isfinite rejects "inf" and "nan", which from_chars accepts.
  if (ec != std::errc() || end != Value.data() + Value.size() || !std::isfinite(v))
    throw EUsageError("invalid " + Option + " '" + Value + "' (a finite number)");
  return v;
}

std::vector<float> ParseFloatList(const std::string& Option, const std::string& Value,
                                  size_t MaxCount) {
  std::vector<float> values;
  size_t start = 0;
  for (;;) {
    const size_t comma = Value.find(',', start);
    const std::string item =
        Value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The count is checked before each item is parsed. With MaxCount 2, "1,2,3" fails on reaching
    // the third item, and with MaxCount 0 every value fails.
    if (values.size() == MaxCount)
      throw EUsageError("invalid " + Option + " '" + Value + "' (at most " +
                        std::to_string(MaxCount) + " values)");
    float v = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
    // An empty item fails, so an empty Value, "1,,2" and a trailing "50," are all rejected.
    if (item.empty() || ec != std::errc() || end != item.data() + item.size() || !std::isfinite(v))
      throw EUsageError("invalid " + Option + " '" + Value +
                        "' (finite numbers separated by commas)");
    values.push_back(v);
    if (comma == std::string::npos) return values;
    start = comma + 1;
  }
}

}  // namespace vandrel::host
