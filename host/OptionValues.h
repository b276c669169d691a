// Conversions of option values shared by the commands. Each raises
// EUsageError naming the option, echoing the value as typed and saying what
// the option accepts. Names match in any letter case.
#pragma once

#include <string>
#include <vector>

namespace vandrel::host {

// The option spelling of an enumeration value: its name without the
// two-letter prefix, in lower case (stGaussNoise is "gaussnoise").
std::string EnumOptionName(const std::string& EnumName);
// Value in lower case (ASCII), for names that match in any letter case.
std::string LowerCase(std::string Value);
// The ordinal of the value of Names spelt Value, in any letter case. Some
// values also answer to the name other programs give them (atNormal to
// "peak", wtHanning to "hann", wtBartlet to "bartlett"); the message lists
// the names of Names.
int ParseEnumOption(const std::string& Option, const std::string& Value,
                    const std::vector<std::string>& Names);
// A whole number from Min to Max.
int ParseIntOption(const std::string& Option, const std::string& Value, int Min, int Max);
// A finite number.
float ParseFloatOption(const std::string& Option, const std::string& Value);
// One to MaxCount finite numbers separated by commas ("50,120").
std::vector<float> ParseFloatList(const std::string& Option, const std::string& Value,
                                  size_t MaxCount);

}  // namespace vandrel::host
