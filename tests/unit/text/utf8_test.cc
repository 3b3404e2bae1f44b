#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace wexen::text {
namespace {

TEST(Utf8WithReplacement, EachMaximalIllFormedSubpartBecomesOneReplacement) {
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
  for (const Case& c : cases) EXPECT_EQ(utf8_with_replacement(c.bytes), c.expected) << c.bytes;
}

TEST(DecodeUtf8, CodePointsRoundTripAndIllFormedBytesReadAsReplacement) {
  EXPECT_EQ(decode_utf8("a\u00e9\U0001F3AE"), U"a\u00e9\U0001F3AE");
  EXPECT_EQ(decode_utf8("a\xFF\xE3\x82z"), U"a\uFFFD\uFFFDz");
  EXPECT_EQ(encode_utf8(U"a\u00e9\U0001F3AE"), "a\u00e9\U0001F3AE");
}

TEST(TrimUnicodeSpace, RemovesWhiteSpaceOfEveryScriptAtBothEndsOnly) {
  EXPECT_EQ(trim_unicode_space(" \t\u3000ab c\u00a0\n"), "ab c");
  EXPECT_EQ(trim_unicode_space("\u2028\u2029"), "");
  EXPECT_EQ(trim_unicode_space("\u200b x"), "\u200b x");  // zero width space is no white space
  EXPECT_EQ(is_valid_utf8("ok\u00e9"), true);
  EXPECT_EQ(is_valid_utf8("\xC3"), false);
}

}  // namespace
}  // namespace wexen::text
