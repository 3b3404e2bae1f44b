#include "update/semver.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace wexen::update {
namespace {

struct ParseCase {
  std::string text;
  std::string error;  // empty: valid, and to_string gives the text back
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << '"' << c.text << '"';
}

class SemVerParse : public testing::TestWithParam<ParseCase> {};

TEST_P(SemVerParse, FollowsTheGrammar) {
  const ParseCase& c = GetParam();
  auto version = parse_semver(c.text);
  if (c.error.empty()) {
    ASSERT_TRUE(version.has_value()) << version.error();
    EXPECT_EQ(version->to_string(), c.text);
  } else {
    ASSERT_FALSE(version.has_value()) << c.text;
    EXPECT_EQ(version.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SemVerParse,
    testing::Values(
        ParseCase{"0.1.0", ""}, ParseCase{"10.20.30", ""}, ParseCase{"1.0.0-alpha", ""},
        ParseCase{"1.0.0-alpha.1", ""}, ParseCase{"1.0.0-0.3.7", ""},
        ParseCase{"1.0.0-x.7.z.92", ""}, ParseCase{"1.0.0-x-y-z.--", ""},
        ParseCase{"1.0.0-alpha+001", ""}, ParseCase{"1.0.0+20130313144700", ""},
        ParseCase{"1.0.0-beta+exp.sha.5114f85", ""},
        ParseCase{"1.0.0+21AF26D3----117B344092BD", ""}, ParseCase{"1.0.0-0A.is.legal", ""},
        ParseCase{"18446744073709551615.0.0", ""}, ParseCase{"", "the version is empty"},
        ParseCase{"1.2", "the version must have three numbers: major.minor.patch"},
        ParseCase{"1.2.3.4", "the version must have three numbers: major.minor.patch"},
        ParseCase{"v1.2.3", "the major version must be a number"},
        ParseCase{" 1.2.3", "the major version must be a number"},
        ParseCase{"1.2.3 ", "the patch version must be a number"},
        ParseCase{"01.1.1", "the major version must not have leading zeros"},
        ParseCase{"1.01.1", "the minor version must not have leading zeros"},
        ParseCase{"1.1.01", "the patch version must not have leading zeros"},
        ParseCase{"18446744073709551616.0.0", "the major version is too large"},
        ParseCase{"1.2.3-0123", "numeric pre-release identifiers must not have leading zeros"},
        ParseCase{"1.2.3-", "the pre-release has an empty identifier"},
        ParseCase{"1.2.3-alpha..1", "the pre-release has an empty identifier"},
        ParseCase{"1.2.3+", "the build metadata has an empty identifier"},
        ParseCase{"1.2.3-alpha_beta",
                  "the pre-release may hold only ASCII letters, digits and \"-\""},
        ParseCase{"1.2.3+b\xC3\xA9ta",
                  "the build metadata may hold only ASCII letters, digits and \"-\""},
        ParseCase{"1.2.3+build+more",
                  "the build metadata may hold only ASCII letters, digits and \"-\""},
        ParseCase{"1.2-rc.1", "the version must have three numbers: major.minor.patch"}));

TEST(SemVerParse, BuildMetadataKeepsLeadingZeros) {
  auto version = parse_semver("1.0.0+001.0002");
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->build, (std::vector<std::string>{"001", "0002"}));
}

SemVer must_parse(const std::string& text) {
  auto version = parse_semver(text);
  EXPECT_TRUE(version.has_value()) << text;
  return version.value_or(SemVer{});
}

// Each version ranks strictly below the next.
TEST(SemVerPrecedence, AscendingChain) {
  const std::vector<std::string> chain = {"0.0.1",
                                          "0.1.0",
                                          "0.1.1",
                                          "1.0.0-0.3.7",
                                          "1.0.0-alpha",
                                          "1.0.0-alpha.1",
                                          "1.0.0-alpha.beta",
                                          "1.0.0-beta",
                                          "1.0.0-beta.2",
                                          "1.0.0-beta.11",
                                          "1.0.0-rc.1",
                                          "1.0.0",
                                          "1.9.0",
                                          "1.10.0",
                                          "1.11.0",
                                          "2.0.0",
                                          "2.1.0",
                                          "2.1.1",
                                          "10.0.0-x.1",
                                          "10.0.0"};
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    EXPECT_TRUE(compare_versions(must_parse(chain[i]), must_parse(chain[i + 1])) < 0)
        << chain[i] << " < " << chain[i + 1];
    EXPECT_TRUE(compare_versions(must_parse(chain[i + 1]), must_parse(chain[i])) > 0)
        << chain[i + 1] << " > " << chain[i];
  }
}

TEST(SemVerPrecedence, NumericPreReleaseComparesAsNumberEvenBeyond64Bits) {
  EXPECT_TRUE(compare_versions(must_parse("1.0.0-99999999999999999999"),
                               must_parse("1.0.0-100000000000000000000")) < 0);
  EXPECT_TRUE(compare_versions(must_parse("1.0.0-999"), must_parse("1.0.0-a")) < 0);
}

// The build part orders rebuilds of one release: after the pre-release,
// a version with a build part ranks above the same one without.
TEST(SemVerPrecedence, BuildPartOrdersAfterThePreRelease) {
  const std::vector<std::string> chain = {"0.1.0-rc.1",  "0.1.0-rc.1+1",  "0.1.0",     "0.1.0+1",
                                          "0.1.0+1.1",   "0.1.0+2",       "0.1.0+010", "0.1.0+10",
                                          "0.1.0+build", "0.1.0+build.2", "0.1.1"};
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    EXPECT_TRUE(compare_versions(must_parse(chain[i]), must_parse(chain[i + 1])) < 0)
        << chain[i] << " < " << chain[i + 1];
    EXPECT_TRUE(compare_versions(must_parse(chain[i + 1]), must_parse(chain[i])) > 0)
        << chain[i + 1] << " > " << chain[i];
  }
  EXPECT_TRUE(compare_versions(must_parse("0.1.0+2"), must_parse("0.1.0+2")) == 0);
}

}  // namespace
}  // namespace wexen::update
