// Conversions of option values shared by the commands that read and write
// recordings. Each raises EUsageError naming the option and what it accepts.
#pragma once

#include <string>
#include <vector>

namespace vandrel::host {

// The option spelling of an enumeration value: its name without the
// two-letter prefix, in lower case (stGaussNoise is "gaussnoise").
std::string EnumOptionName(const std::string& EnumName);
// The ordinal of the value of Names spelt Value.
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
