// The one reading of an ISO 8601 time that every writer takes, and the date
// check every reader and writer shares.
#include <gtest/gtest.h>

#include "CivilTime.h"

namespace vandrel::recordings::detail {
namespace {

TEST(CivilTimeTest, IsoTimesReadBackAsTheyExist) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-03-14T09:26:53", "2026-03-14T09:26:53"},
      {"2026-03-14 09:26:53", "2026-03-14T09:26:53"},
      {"2026-03-14", "2026-03-14"},
      {"2026-03-14T09:26:53.125", "2026-03-14T09:26:53"},  // whole seconds kept
      {"2016-12-31T23:59:60", "2016-12-31T23:59:60"},      // a leap second
      {"2024-02-29T00:00:00", "2024-02-29T00:00:00"},
      {"2025-02-29T00:00:00", ""},  // no such day
      {"2026-04-31", ""},
      {"2026-13-01", ""},
      {"2026-03-14T24:00:00", ""},
      {"2026-03-14T09:26", ""},
      {"2026-03-14T09:26:53.", ""},
      {"2026-03-14T09:26:53Z", ""},
      {"14.03.2026 09:26", ""},
      {"", ""},
  };
  for (const auto& [text, iso] : cases) {
    TCivilTime t;
    const bool read = ParseIsoTime(text, t);
    EXPECT_EQ(read, *iso != '\0') << text;
    if (read) {
      EXPECT_EQ(IsoText(t), iso) << text;
    }
  }
}

}  // namespace
}  // namespace vandrel::recordings::detail
