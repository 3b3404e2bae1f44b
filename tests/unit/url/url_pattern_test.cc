#include "url/url_pattern.h"

#include <gtest/gtest.h>

#include <ostream>

#include <regex>
#include <string>
#include <vector>

#include "url/url_pattern_canonicalize.h"
#include "url/url_pattern_component.h"
#include "url/url_pattern_unicode.h"

namespace wexen::url {
namespace {

UrlPattern make(const std::string& text) {
  auto pattern = UrlPattern::create(text);
  EXPECT_TRUE(pattern) << text << ": " << pattern.error();
  return std::move(*pattern);
}

struct MatchCase {
  std::string pattern;
  std::string url;
  bool matches;
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << c.pattern << " against " << c.url;
}

class UrlPatternMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatch, TestsUrl) {
  const MatchCase& c = GetParam();
  const UrlPattern pattern = make(c.pattern);
  EXPECT_EQ(pattern.test(c.url), c.matches) << c.pattern << " against " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlPatternMatch,
    testing::Values(
        // A host without a port means the default port only.
        MatchCase{"https://store.example/*", "https://store.example/", true},
        MatchCase{"https://store.example/*", "https://store.example/library/?a=1#x", true},
        MatchCase{"https://store.example/*", "https://store.example:443/a", true},
        MatchCase{"https://store.example/*", "https://store.example:8443/a", false},
        MatchCase{"https://store.example/*", "http://store.example/a", false},
        MatchCase{"https://store.example/*", "https://STORE.Example/a", true},
        MatchCase{"https://store.example/*", "https://a.store.example/a", false},
        MatchCase{"https://store.example/*", "https://store.example.evil/a", false},
        MatchCase{"https://store.example/*", "https://user:pw@store.example/a", true},
        MatchCase{"https://store.example/*", "https://store.example@evil.example/a", false},
        MatchCase{"https://store.example/*", "https://store.example./a", false},
        MatchCase{"https://store.example:443/*", "https://store.example/a", true},
        // "*" as the port takes any port, and no port.
        MatchCase{"http://localhost:*/*", "http://localhost/", true},
        MatchCase{"http://localhost:*/*", "http://localhost:5173/dev/x?y", true},
        MatchCase{"http://localhost:*/*", "https://localhost:5173/", false},
        MatchCase{"http://localhost:*/*", "http://localhost.:5173/", false},
        MatchCase{"http://127.0.0.1:*/*", "http://127.0.0.1:8080/", true},
        MatchCase{"http://127.0.0.1:*/*", "http://127.1:8080/", true},
        MatchCase{"http://127.0.0.1:*/*", "http://0x7f.1/", true},
        MatchCase{"http://127.0.0.1:*/*", "http://127.0.0.2/", false},
        // Groups and modifiers.
        MatchCase{"https://*.example/*", "https://a.b.example/", true},
        MatchCase{"https://{*.}?example/*", "https://example/", true},
        MatchCase{"https://example/:id", "https://example/7", true},
        MatchCase{"https://example/:id", "https://example/7/8", false},
        MatchCase{"https://example/:id?", "https://example/", false},
        MatchCase{"https://example/a/:rest+", "https://example/a/b/c", true},
        MatchCase{"https://example/a/:rest+", "https://example/a", false},
        MatchCase{"https://example/a{/b}*", "https://example/a/b/b", true},
        MatchCase{"https://example/caf\xC3\xA9", "https://example/caf%C3%A9", true},
        MatchCase{"mailto\\:*", "mailto:someone@example.com", true}));

TEST(UrlPattern, ExecReportsGroupsInOrder) {
  const UrlPattern pattern = make("https://:sub.example/:kind/*");
  const auto result = pattern.exec(UrlPatternInput(std::string("https://www.example/games/a/b")));
  ASSERT_TRUE(result && result->has_value());
  using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ((*result)->hostname.groups, (Groups{{"sub", "www"}}));
  EXPECT_EQ((*result)->pathname.input, "/games/a/b");
  EXPECT_EQ((*result)->pathname.groups, (Groups{{"kind", "games"}, {"0", "a/b"}}));
}

TEST(UrlPattern, AbsentOptionalGroupHasNoValue) {
  const UrlPattern pattern = make("https://example/a/:id?");
  const auto result = pattern.exec(UrlPatternInput(std::string("https://example/a")));
  ASSERT_TRUE(result && result->has_value());
  EXPECT_EQ((*result)->pathname.groups.at(0).second, std::nullopt);
}

TEST(UrlPattern, RepeatedGroupsAreBoundedInsteadOfExhaustingTheStack) {
  const UrlPattern pattern = make("https://example/:path+");
  std::string many;
  for (int i = 0; i < 900; ++i) many += "/s";
  EXPECT_TRUE(pattern.test("https://example" + many));
  for (int i = 0; i < 100000; ++i) many += "/s";
  EXPECT_FALSE(pattern.test("https://example" + many));
}

TEST(UrlPattern, LongAddressesMatchWildcards) {
  const UrlPattern pattern = make("https://store.example/*");
  const std::string address = "https://store.example/" + std::string(1 << 20, 'a') + "?" +
                              std::string(1 << 20, 'b') + "#" + std::string(1 << 16, '/');
  EXPECT_TRUE(pattern.test(address));
}

TEST(UrlPattern, IgnoreCaseAppliesToPathSearchAndHash) {
  auto pattern = UrlPattern::create(std::string("https://example/Games?Q#H"), std::nullopt,
                                    UrlPatternOptions{.ignore_case = true});
  ASSERT_TRUE(pattern);
  EXPECT_TRUE(pattern->test("https://example/gAMES?q#h"));
  auto strict = UrlPattern::create(std::string("https://example/Games"));
  ASSERT_TRUE(strict);
  EXPECT_FALSE(strict->test("https://example/games"));
}

TEST(UrlPattern, ComponentsAreNormalised) {
  const UrlPattern pattern = make("https://Store.Example:443/a/../b/:id");
  EXPECT_EQ(pattern.protocol(), "https");
  EXPECT_EQ(pattern.username(), "*");
  EXPECT_EQ(pattern.hostname(), "store.example");
  EXPECT_EQ(pattern.port(), "");
  EXPECT_EQ(pattern.pathname(), "/b/:id");
  EXPECT_EQ(pattern.search(), "*");
}

TEST(UrlPattern, RelativePatternUsesBase) {
  auto pattern = UrlPattern::create(std::string("../admin/*"),
                                    std::string_view("https://discussion.example/forum/?page=2"));
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(pattern->pathname(), "/admin/*");
  EXPECT_TRUE(pattern->test("https://discussion.example/admin/"));
  EXPECT_FALSE(pattern->test("https://discussion.example/forum/admin/"));
}

struct RefusalCase {
  std::string pattern;
  std::string message;
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.pattern;
}

class UrlPatternRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(UrlPatternRefusal, GivesMessage) {
  const auto pattern = UrlPattern::create(GetParam().pattern);
  ASSERT_FALSE(pattern);
  EXPECT_EQ(pattern.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlPatternRefusal,
    testing::Values(
        RefusalCase{"/library/*", "The URL pattern \"/library/*\" is relative and has no base URL"},
        RefusalCase{"https://example/(\\d+)", std::string(kRegexpGroupsUnsupported)},
        RefusalCase{"https://example/:id/:id", "Duplicate group name \"id\" in pattern"},
        RefusalCase{"https://bad host/", "Invalid hostname \"bad host\""},
        RefusalCase{"https://example:99999/", "Invalid port \"99999\""},
        RefusalCase{"https://example/{a", "Unbalanced \"{\" in pattern"}));

TEST(UrlPattern, BaseUrlWithComponentsIsRefused) {
  UrlPatternInit init;
  init.pathname = "/a";
  EXPECT_FALSE(UrlPattern::create(init, std::string_view("https://example/")));
  auto pattern = UrlPattern::create(init);
  ASSERT_TRUE(pattern);
  EXPECT_FALSE(pattern->exec(init, std::string_view("https://example/")));
}

// The matcher stands in for the regular expression that the parts generate;
// both must agree on whether a text matches and on every group. (Only where
// an optional group can match the empty string, as in "(.*)?", does
// std::regex differ from the script engines: they skip such a group, which
// the conformance data checks.)
struct EquivalenceCase {
  std::string pattern;
  std::vector<std::string> texts;
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const EquivalenceCase& c, std::ostream* out) {
  *out << c.pattern;
}

class MatcherAgreesWithRegularExpression : public testing::TestWithParam<EquivalenceCase> {};

TEST_P(MatcherAgreesWithRegularExpression, OnEveryText) {
  const PatternOptions options = pathname_options();
  auto parts = parse_pattern_string(to_code_points(GetParam().pattern), options,
                                    [](std::string_view s) { return Result<std::string>(s); });
  ASSERT_TRUE(parts) << parts.error();
  const auto [expression, names] = generate_regular_expression(*parts, options);
  const std::regex regex(expression, std::regex::ECMAScript);
  const PartMatcher matcher(*parts, options);
  for (const std::string& text : GetParam().texts) {
    std::smatch expected;
    const bool regex_matches = std::regex_match(text, expected, regex);
    const auto actual = matcher.exec(text);
    ASSERT_EQ(actual.has_value(), regex_matches) << expression << " on " << text;
    if (!actual) continue;
    ASSERT_EQ(actual->size() + 1, expected.size()) << expression;
    for (std::size_t i = 0; i < actual->size(); ++i) {
      const auto& group = expected[i + 1];
      EXPECT_EQ((*actual)[i], group.matched ? std::optional(group.str()) : std::nullopt)
          << expression << " on " << text << ", group " << names[i];
    }
  }
}

const std::vector<std::string> kTexts = {
    "",  "/",    "/a",   "/a/",   "/a/b",    "/a/b/c",   "/foo/bar.x",   "//",
    "a", "ab/c", "/foo", "/foo/", "/foobar", "/foo/bar", "/foo/bar/bar", "/x.y.z"};

INSTANTIATE_TEST_SUITE_P(
    Cases, MatcherAgreesWithRegularExpression,
    testing::Values(EquivalenceCase{"/*", kTexts}, EquivalenceCase{"/:a/:b", kTexts},
                    EquivalenceCase{"/:a?", kTexts}, EquivalenceCase{"/:a*", kTexts},
                    EquivalenceCase{"/:a+", kTexts}, EquivalenceCase{"/foo/*?", kTexts},
                    EquivalenceCase{"/foo/**", kTexts}, EquivalenceCase{"/foo{/bar}*", kTexts},
                    EquivalenceCase{"{:a}*", kTexts}, EquivalenceCase{"*/*", kTexts},
                    EquivalenceCase{"/:a.:b", kTexts}, EquivalenceCase{"{/:a.}+x", kTexts},
                    EquivalenceCase{"/:a{-:b}?", kTexts}, EquivalenceCase{"/:a*:b*", kTexts},
                    EquivalenceCase{"/:a+{.:b}*", kTexts}, EquivalenceCase{"{/:a}?{/*}+", kTexts},
                    EquivalenceCase{"/*/*{/:c}?", kTexts}));

TEST(UrlPatternCanonicalize, UsesTheUrlParsersForms) {
  EXPECT_EQ(canonicalize_protocol("HTTPS"), "https");
  EXPECT_EQ(canonicalize_username("a b@c"), "a%20b%40c");
  EXPECT_EQ(canonicalize_hostname("B\xC3\xBC"
                                  "cher.Example"),
            "xn--bcher-kva.example");
  EXPECT_EQ(canonicalize_hostname("0x7f.1"), "127.0.0.1");
  EXPECT_EQ(canonicalize_port("443", "https"), "");
  EXPECT_EQ(canonicalize_port("443"), "443");
  EXPECT_EQ(canonicalize_pathname("a b"), "a%20b");
  EXPECT_EQ(canonicalize_opaque_pathname("a b"), "a b");
  EXPECT_EQ(canonicalize_search("q=a b"), "q=a%20b");
  EXPECT_EQ(canonicalize_hash("a b"), "a%20b");
}

}  // namespace
}  // namespace wexen::url
