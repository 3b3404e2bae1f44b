// Matches arbitrary URL patterns against arbitrary texts: the pattern
// matcher decides which pages may call commands. Input: a first byte that
// picks the component's options, the pattern, a newline, the text (a URL
// for the whole pattern, one component's text for its matcher).
//
// Checks that the matcher
// - never does more work than a bound that grows with the pattern's size
//   times the square of the text's (a matcher that tries every way of
//   splitting the text would soon pass it, a slow input is a crash here);
// - gives, for short ASCII texts, the result and the groups of the regular
//   expression that the parts stand for (std::regex, ECMAScript), except
//   where an optional or repeated group can match the empty string, where
//   std::regex follows other rules than the script engines;
// - and that a whole pattern's test agrees with its exec.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "url/url_pattern.h"
#include "url/url_pattern_component.h"
#include "url/url_pattern_matcher.h"
#include "url/url_pattern_parser.h"
#include "url/url_pattern_unicode.h"

namespace {

using wexen::url::Part;
using wexen::url::PartMatcher;
using wexen::url::PartModifier;
using wexen::url::PartType;
using wexen::url::PatternOptions;

// Texts up to this length are checked against std::regex, whose own
// backtracking is fast enough there.
constexpr std::size_t kRegexTextLimit = 12;

[[noreturn]] void fail(const char* what, std::string_view pattern, std::string_view text) {
  std::fprintf(stderr, "%s: pattern \"%.*s\", text \"%.*s\"\n", what,
               static_cast<int>(pattern.size()), pattern.data(), static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// A group that may take the empty string under "?", "*" or "+": there
// std::regex repeats or skips differently from the script engines.
bool regex_differs(const std::vector<Part>& parts) {
  for (const Part& part : parts) {
    if (part.modifier == PartModifier::none) continue;
    if (part.type == PartType::fixed_text && part.value.empty()) return true;
    if (part.type == PartType::full_wildcard && part.prefix.empty() && part.suffix.empty()) {
      return true;
    }
  }
  return false;
}

void check_against_regex(const std::vector<Part>& parts, const PatternOptions& options,
                         const std::optional<std::vector<std::optional<std::string>>>& actual,
                         std::string_view pattern, std::string_view text) {
  // Only with a delimiter ("[^]" means something else to std::regex) and on
  // ASCII (std::regex steps through bytes, the matcher through code points).
  if (text.size() > kRegexTextLimit || options.delimiter.empty() || regex_differs(parts)) return;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return;
  }
  const auto [expression, names] = wexen::url::generate_regular_expression(parts, options);
  std::regex regex;
  try {
    regex = std::regex(expression, options.ignore_case ? std::regex::ECMAScript | std::regex::icase
                                                       : std::regex::ECMAScript);
  } catch (const std::regex_error&) {
    return;  // an expression std::regex does not take (it knows no "u" flag)
  }
  const std::string subject(text);
  std::smatch expected;
  bool matches = false;
  try {
    matches = std::regex_match(subject, expected, regex);
  } catch (const std::regex_error&) {
    return;
  }
  if (matches != actual.has_value())
    fail("match differs from the regular expression", pattern, text);
  if (!actual) return;
  if (actual->size() + 1 != expected.size()) fail("group count differs", pattern, text);
  for (std::size_t i = 0; i < actual->size(); ++i) {
    const auto& group = expected[i + 1];
    const std::optional<std::string> want =
        group.matched ? std::optional(group.str()) : std::nullopt;
    if ((*actual)[i] != want) fail("group differs from the regular expression", pattern, text);
  }
}

void check_component(const PatternOptions& options, std::string_view pattern,
                     std::string_view text) {
  const auto parts = wexen::url::parse_pattern_string(
      wexen::url::to_code_points(pattern), options,
      [](std::string_view s) { return wexen::Result<std::string>(s); });
  if (!parts) return;
  for (const Part& part : *parts) {
    if (part.type == PartType::regexp) return;  // refused before matching
  }
  const PartMatcher matcher(*parts, options);
  std::size_t steps = 0;
  const auto actual = matcher.exec(text, &steps);
  const double size = static_cast<double>(text.size() + 1);
  if (static_cast<double>(steps) > 64.0 * static_cast<double>(pattern.size() + 1) * size * size) {
    fail("matcher work beyond its bound", pattern, text);
  }
  check_against_regex(*parts, options, actual, pattern, text);
}

void check_whole_pattern(std::string_view pattern, std::string_view url, bool ignore_case) {
  const auto created =
      wexen::url::UrlPattern::create(std::string(pattern), std::nullopt,
                                     wexen::url::UrlPatternOptions{.ignore_case = ignore_case});
  if (!created) return;
  const bool tested = created->test(url);
  const auto executed = created->exec(wexen::url::UrlPatternInput(std::string(url)));
  if (!executed || executed->has_value() != tested) fail("test and exec differ", pattern, url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t newline = input.find('\n');
  const std::string_view pattern = input.substr(0, newline);
  const std::string_view text =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  PatternOptions options;
  switch (selector % 4) {
    case 0:
      check_whole_pattern(pattern, text, (selector & 4) != 0);
      return 0;
    case 1:
      options = wexen::url::hostname_options();
      break;
    case 2:
      options = wexen::url::pathname_options();
      break;
    default:
      options = wexen::url::default_options();
      break;
  }
  options.ignore_case = (selector & 4) != 0;
  check_component(options, pattern, text);
  return 0;
}
