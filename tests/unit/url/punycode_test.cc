#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/punycode.h"

namespace wexen::url {
namespace {

TEST(PunycodeEncode, EncodesLabels) {
  struct Case {
    std::u32string label;
    std::string encoded;
  };
  const Case cases[] = {
      {U"b\u00fccher", "bcher-kva"},
      {U"\u00fc", "tda"},
      {U"stra\u00dfe", "strae-oqa"},
      {U"\u4ed6\u4eec\u4e3a\u4ec0\u4e48\u4e0d\u8bf4\u4e2d\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
      {U"\U00030000\U00032931", "zn4nu61d"},
      {U"a\U00032931\U00030000", "a-q143a361e"},
      {U"abc", "abc-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(punycode_encode(c.label), std::optional<std::string>(c.encoded)) << c.encoded;
  }
}

}  // namespace
}  // namespace wexen::url
