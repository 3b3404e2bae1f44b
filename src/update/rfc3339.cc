#include "update/rfc3339.h"

#include <string>

namespace wexen::update {
namespace {

// Reads exactly `count` digits at `pos` as a number; the caller names the
// field for the message.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<int> digits(std::size_t count, std::string_view field) {
    if (pos_ + count > text_.size()) {
      return fail("the text ends before the " + std::string(field));
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') {
        return fail("the " + std::string(field) + " must be " + std::to_string(count) + " digits");
      }
      value = value * 10 + (c - '0');
    }
    pos_ += count;
    return value;
  }

  // Consumes one of `accepted` and tells which one, or fails naming `expected`.
  Result<char> separator(std::string_view accepted, std::string_view expected) {
    if (pos_ >= text_.size() || accepted.find(text_[pos_]) == std::string_view::npos) {
      return fail("expected " + std::string(expected) + " at position " + std::to_string(pos_ + 1));
    }
    return text_[pos_++];
  }

  bool next_is(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool next_is_digit() const {
    return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
  }
  void skip() { ++pos_; }
  bool at_end() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

Status range(int value, int low, int high, std::string_view field) {
  if (value < low || value > high) {
    return fail("the " + std::string(field) + " must be between " + std::to_string(low) + " and " +
                std::to_string(high));
  }
  return {};
}

}  // namespace

// The date-time of RFC 3339, by its grammar; the day must exist in its
// month, and a second of 60 only in minute 59, where leap seconds fall.
// https://www.rfc-editor.org/rfc/rfc3339#section-5.6
Status check_rfc3339(std::string_view text) {
  Reader in(text);
  // full-date = date-fullyear "-" date-month "-" date-mday
  WEXEN_TRY(year, in.digits(4, "year"));
  WEXEN_TRY_STATUS(in.separator("-", "\"-\" after the year"));
  WEXEN_TRY(month, in.digits(2, "month"));
  WEXEN_TRY_STATUS(range(*month, 1, 12, "month"));
  WEXEN_TRY_STATUS(in.separator("-", "\"-\" after the month"));
  WEXEN_TRY(day, in.digits(2, "day"));
  WEXEN_TRY_STATUS(range(*day, 1, days_in_month(*year, *month), "day of this month"));

  // "T" between date and time; the grammar is case-insensitive.
  WEXEN_TRY_STATUS(in.separator("Tt", "\"T\" between the date and the time"));

  // partial-time = time-hour ":" time-minute ":" time-second [time-secfrac]
  WEXEN_TRY(hour, in.digits(2, "hour"));
  WEXEN_TRY_STATUS(range(*hour, 0, 23, "hour"));
  WEXEN_TRY_STATUS(in.separator(":", "\":\" after the hour"));
  WEXEN_TRY(minute, in.digits(2, "minute"));
  WEXEN_TRY_STATUS(range(*minute, 0, 59, "minute"));
  WEXEN_TRY_STATUS(in.separator(":", "\":\" after the minute"));
  WEXEN_TRY(second, in.digits(2, "second"));
  // 60 exists only as a leap second, which is always the last of a minute.
  WEXEN_TRY_STATUS(range(*second, 0, *minute == 59 ? 60 : 59, "second"));
  if (in.next_is('.')) {
    in.skip();
    if (!in.next_is_digit()) return fail("the fraction of a second must have digits");
    while (in.next_is_digit()) in.skip();
  }

  // time-offset = "Z" / time-numoffset
  WEXEN_TRY(zone, in.separator("Zz+-", "\"Z\" or a numeric offset such as \"+02:00\""));
  if (*zone == '+' || *zone == '-') {
    WEXEN_TRY(offset_hour, in.digits(2, "offset hour"));
    WEXEN_TRY_STATUS(range(*offset_hour, 0, 23, "offset hour"));
    WEXEN_TRY_STATUS(in.separator(":", "\":\" in the offset"));
    WEXEN_TRY(offset_minute, in.digits(2, "offset minute"));
    WEXEN_TRY_STATUS(range(*offset_minute, 0, 59, "offset minute"));
  }
  if (!in.at_end()) return fail("unexpected text after the offset");
  return {};
}

}  // namespace wexen::update
