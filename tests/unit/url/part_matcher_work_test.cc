#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "url/url_pattern_component.h"
#include "url/url_pattern_matcher.h"
#include "url/url_pattern_unicode.h"

namespace wexen::url {
namespace {

// The matcher's work, counted in steps, as a text or a pattern doubles in
// length. Each case's pattern can split the text in exponentially many ways,
// so a matcher that tries them one by one multiplies its work with every few
// code points; the bound allows the work to grow with the square of the
// length at most.
constexpr double kMostGrowthPerDoubling = 4.5;

std::size_t steps_for(const std::string& pattern, const PatternOptions& options,
                      const std::string& text, bool expect_match) {
  auto parts = parse_pattern_string(to_code_points(pattern), options,
                                    [](std::string_view s) { return Result<std::string>(s); });
  EXPECT_TRUE(parts) << pattern;
  if (!parts) return 0;
  const PartMatcher matcher(*parts, options);
  std::size_t steps = 0;
  EXPECT_EQ(matcher.exec(text, &steps).has_value(), expect_match) << pattern << " on " << text;
  return steps;
}

std::string repeated(const std::string& unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

struct TextGrowthCase {
  std::string pattern;
  PatternOptions options;
  std::string unit;    // repeated to make the text
  std::string ending;  // after the repeated units
  bool matches;
};

void PrintTo(const TextGrowthCase& c, std::ostream* out) {
  *out << c.pattern << " against " << c.unit << "…" << c.ending;
}

class PartMatcherWork : public testing::TestWithParam<TextGrowthCase> {};

TEST_P(PartMatcherWork, GrowsPolynomiallyWithTheText) {
  const TextGrowthCase& c = GetParam();
  std::size_t previous = 0;
  for (std::size_t length = 8; length <= 512; length *= 2) {
    const std::size_t steps =
        steps_for(c.pattern, c.options, repeated(c.unit, length) + c.ending, c.matches);
    if (previous != 0) {
      EXPECT_LE(static_cast<double>(steps), kMostGrowthPerDoubling * static_cast<double>(previous))
          << "from " << length / 2 << " to " << length << " units: " << previous << " -> " << steps
          << " steps";
    }
    previous = steps;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartMatcherWork,
    testing::Values(
        // A subdomain grant against a long host that is not under it.
        TextGrowthCase{":sub*.wexen.example", hostname_options(), "a", "", false},
        TextGrowthCase{":sub+.wexen.example", hostname_options(), "a", ".wexen.examplf", false},
        TextGrowthCase{"*.wexen.example", hostname_options(), "a.", "x", false},
        // Two repeated groups that can share the text every way.
        TextGrowthCase{"/:a*:b*x", pathname_options(), "a", "", false},
        TextGrowthCase{"/*{-:a}*{-*}+/x", pathname_options(), "/-", "", false},
        // And ones that do match, where the first way found is kept.
        TextGrowthCase{":sub*.wexen.example", hostname_options(), "a", ".wexen.example", true},
        TextGrowthCase{"/:a*:b*x", pathname_options(), "a", "x", true}));

// The pattern and the text grow together: as many repeated groups as code
// points, each of which may take any share of them. Each group may be tried
// at each position, taking each length from there: the bound allows the
// work to grow with the cube of the size at most.
TEST(PartMatcherWorkOnPatterns, GrowsPolynomiallyWithPatternAndText) {
  constexpr double kMostGrowthPerDoublingOfBoth = 9;
  std::size_t previous = 0;
  for (std::size_t size = 2; size <= 64; size *= 2) {
    std::string pattern;
    for (std::size_t i = 0; i < size; ++i) pattern += ":g" + std::to_string(i) + "*";
    pattern += ".x";
    const std::size_t steps = steps_for(pattern, hostname_options(), repeated("a", size), false);
    if (previous != 0) {
      EXPECT_LE(static_cast<double>(steps),
                kMostGrowthPerDoublingOfBoth * static_cast<double>(previous))
          << "from " << size / 2 << " to " << size << " groups and code points: " << previous
          << " -> " << steps << " steps";
    }
    previous = steps;
  }
}

}  // namespace
}  // namespace wexen::url
