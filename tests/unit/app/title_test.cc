#include <gtest/gtest.h>

#include "app/title.h"

namespace wexen::app {
namespace {

TEST(SanitizeTitle, RemovesControlsThenKeeps200ScalarValues) {
  const std::string letters300(300, 'x');
  std::string accented;
  for (int i = 0; i < 250; ++i) accented += "\xC3\xA9";  // é, two bytes each
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"plain", "Ember Road", "Ember Road"},
      {"line breaks and tabs", "Ember\r\n\tRoad", "EmberRoad"},
      {"NUL, DEL and C1 controls",
       std::string("a\0b\x7F"
                   "c\xC2\x85"
                   "d\xC2\x9F"
                   "e",
                   11),
       "abcde"},
      {"U+00A0 is not a control",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},
      {"300 letters keep 200", letters300, std::string(200, 'x')},
      {"counted in scalar values, not bytes", accented, accented.substr(0, 400)},
      {"controls removed before counting", std::string(10, '\n') + std::string(200, 'y') + "z",
       std::string(200, 'y')},
      {"emoji is one scalar value", "\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},
      {"empty", "", ""},
      {"invalid UTF-8 becomes U+FFFD",
       "a\xFF"
       "b\xC3",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"surrogate encoded in UTF-8 becomes U+FFFD", "\xED\xA0\x80",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_title(c.input), c.expected) << c.name;
}

}  // namespace
}  // namespace wexen::app
