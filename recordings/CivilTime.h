// Dates and times as the recordings carry them: ISO 8601 for the channels'
// Time and the writers' TWriteOptions::Time, and the pieces the formats'
// own spellings are built from (a universal file's "14-MAR-26 09:26:53", a
// broadcast wave's "2026-03-14" and "09:26:53").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel::recordings::detail {

struct TCivilTime {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0;
  // False for a date alone.
  bool HasClock = false;
};

// "JAN" .. "DEC".
extern const char* const kMonthNames[12];

// Count decimal digits of S from At as a number into Value; false when S
// holds fewer or another character there.
bool ReadDigits(std::string_view S, size_t At, size_t Count, int& Value);

// Day is a day of Month (1 .. 12) in Year, leap days counted.
bool ValidDate(int Year, int Month, int Day);

// Out from "2026-03-14T09:26:53", "2026-03-14 09:26:53" or "2026-03-14";
// a fraction of a second ("09:26:53.25") is read and dropped, the formats
// holding whole seconds. False for any other text, or a date or time that
// does not exist (second 60, a leap second, is one that does).
bool ParseIsoTime(std::string_view Text, TCivilTime& Out);

// Time as ISO 8601: "2026-03-14T09:26:53", or "2026-03-14" without a clock.
std::string IsoText(const TCivilTime& Time);

}  // namespace vandrel::recordings::detail
