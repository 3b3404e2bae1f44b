#include "update/rfc3339.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace wexen::update {
namespace {

struct DateCase {
  std::string text;
  std::string error;  // empty: valid
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const DateCase& c, std::ostream* out) {
  *out << '"' << c.text << '"';
}

class Rfc3339 : public testing::TestWithParam<DateCase> {};

TEST_P(Rfc3339, ChecksTheForm) {
  const DateCase& c = GetParam();
  auto result = check_rfc3339(c.text);
  if (c.error.empty()) {
    EXPECT_TRUE(result.has_value()) << c.text << ": " << result.error();
  } else {
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc3339,
    testing::Values(
        DateCase{"2024-05-01T12:30:00Z", ""}, DateCase{"2024-05-01t12:30:00z", ""},
        DateCase{"2024-05-01T12:30:00.123456789Z", ""}, DateCase{"2024-05-01T14:30:00+02:00", ""},
        DateCase{"1985-04-12T23:20:50.52-04:00", ""}, DateCase{"2024-02-29T00:00:00Z", ""},
        DateCase{"2000-02-29T00:00:00Z", ""}, DateCase{"1990-12-31T23:59:60Z", ""},
        DateCase{"", "the text ends before the year"},
        DateCase{"2024", "expected \"-\" after the year at position 5"},
        DateCase{"24-05-01T12:30:00Z", "the year must be 4 digits"},
        DateCase{"2024-13-01T12:30:00Z", "the month must be between 1 and 12"},
        DateCase{"2024-00-01T12:30:00Z", "the month must be between 1 and 12"},
        DateCase{"2023-02-29T00:00:00Z", "the day of this month must be between 1 and 28"},
        DateCase{"1900-02-29T00:00:00Z", "the day of this month must be between 1 and 28"},
        DateCase{"2024-04-31T00:00:00Z", "the day of this month must be between 1 and 30"},
        DateCase{"2024-05-01", "expected \"T\" between the date and the time at position 11"},
        DateCase{"2024-05-01 12:30:00Z",
                 "expected \"T\" between the date and the time at position 11"},
        DateCase{"2024-05-01T24:00:00Z", "the hour must be between 0 and 23"},
        DateCase{"2024-05-01T12:60:00Z", "the minute must be between 0 and 59"},
        DateCase{"2024-05-01T12:30:60Z", "the second must be between 0 and 59"},
        DateCase{"2024-05-01T12:30Z", "expected \":\" after the minute at position 17"},
        DateCase{"2024-05-01T12:30:00",
                 "expected \"Z\" or a numeric offset such as \"+02:00\" "
                 "at position 20"},
        DateCase{"2024-05-01T12:30:00.Z", "the fraction of a second must have digits"},
        DateCase{"2024-05-01T12:30:00+0200", "expected \":\" in the offset at position 23"},
        DateCase{"2024-05-01T12:30:00+24:00", "the offset hour must be between 0 and 23"},
        DateCase{"2024-05-01T12:30:00Z ", "unexpected text after the offset"},
        DateCase{"May 1, 2024", "the year must be 4 digits"}));

}  // namespace
}  // namespace wexen::update
