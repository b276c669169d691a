/*
 * Reads and prints the calendar dates and clock times of recordings. ParseIsoTime checks fixed
 * positions with ReadDigits and ValidDate and fills a TCivilTime only when the whole text is
 * valid. IsoText prints one back, with or without its clock.
 */
#include "CivilTime.h"

#include <cstdio>

namespace vandrel::recordings::detail {

const char* const kMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool ReadDigits(std::string_view S, size_t At, size_t Count, int& Value) {
  // Written as a subtraction so that At + Count cannot overflow.
  if (At > S.size() || Count > S.size() - At) return false;
  Value = 0;
  for (size_t i = At; i < At + Count; ++i) {
    if (S[i] < '0' || S[i] > '9') return false;
    Value = Value * 10 + (S[i] - '0');
  }
  return true;
}

bool ValidDate(int Year, int Month, int Day) {
  // February is given 29 days here; the leap test below then refuses the 29th in common years:
  // 1900 is refused, 2000 and 2024 are accepted.
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12 || Day < 1 || Day > days[Month - 1]) return false;
  const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
  return Month != 2 || Day != 29 || leap;
}

bool ParseIsoTime(std::string_view Text, TCivilTime& Out) {
  TCivilTime t;
  // A length of 10 is a date alone; 11 to 18 characters are refused; from 19 the text has a clock.
  if (Text.size() != 10 && Text.size() < 19) return false;
  if (!ReadDigits(Text, 0, 4, t.Year) || Text[4] != '-' || !ReadDigits(Text, 5, 2, t.Month) ||
      Text[7] != '-' || !ReadDigits(Text, 8, 2, t.Day) || !ValidDate(t.Year, t.Month, t.Day))
    return false;
  t.HasClock = Text.size() >= 19;
  if (t.HasClock &&
      ((Text[10] != 'T' && Text[10] != ' ') || !ReadDigits(Text, 11, 2, t.Hour) ||
       Text[13] != ':' || !ReadDigits(Text, 14, 2, t.Minute) || Text[16] != ':' ||
       !ReadDigits(Text, 17, 2, t.Second) || t.Hour > 23 || t.Minute > 59 || t.Second > 60))
    return false;
  // A fraction of a second: digits after a point.
  if (Text.size() > 19 &&
      (Text[19] != '.' || Text.size() == 20 ||
       Text.substr(20).find_first_not_of("0123456789") != std::string_view::npos))
    return false;
  Out = t;
  return true;
}

std::string IsoText(const TCivilTime& Time) {
  char text[64];  // room for any int the compiler cannot bound
  if (Time.HasClock)
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", Time.Year, Time.Month,
                  Time.Day, Time.Hour, Time.Minute, Time.Second);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", Time.Year, Time.Month, Time.Day);
  return text;
}

}  // namespace vandrel::recordings::detail
