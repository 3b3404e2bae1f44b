#include <gtest/gtest.h>

#include <string>

#include "library/utf8_text.h"

namespace wexen {
namespace {

TEST(ValidUtf8, EachMaximalIllFormedSubpartBecomesOneReplacement) {
  const std::string r = "\uFFFD";
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"plain /path", "plain /path"},
      {"\u00e9\u30b2\U0001F3AE\x7f", "\u00e9\u30b2\U0001F3AE\x7f"},
      {"a\xFFz", "a" + r + "z"},
      {"\xC0\xAF", r + r},                  // overlong lead bytes never start a sequence
      {"\xE0\x80\xAF", r + r + r},          // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xE3\x82", r},                      // truncated at the end
      {"\xE3\x82z", r + "z"},               // truncated before an ASCII byte
      {"\xF0\x9F\x8Ez", r + "z"},
      {"\x80\x80", r + r},  // lone continuation bytes
      {std::string("\0\xE9", 2), std::string("\0", 1) + r},
  };
  for (const Case& c : cases) EXPECT_EQ(valid_utf8(c.bytes), c.expected) << c.bytes;
}

}  // namespace
}  // namespace wexen
