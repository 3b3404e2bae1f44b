#include "update/release_manifest.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "support/os_codes.h"

namespace wexen::update {
namespace {

const std::vector<std::string> kLinuxKeys = {"linux-x86_64-deb", "linux-x86_64"};

TEST(UpdatePlatformKeys, PackageKindFirstThenGeneric) {
  const std::string os = test::expected_facts().os;
  EXPECT_EQ(update_platform_keys(platform::platform_facts()),
            (std::vector<std::string>{os + "-x86_64-" + test::expected_facts().package_kind,
                                      os + "-x86_64"}));
  const platform::PlatformFacts windows{
      .os = "windows", .arch = "x86_64", .platform = "windows", .package_kind = "msi"};
  EXPECT_EQ(update_platform_keys(windows),
            (std::vector<std::string>{"windows-x86_64-msi", "windows-x86_64"}));
}

struct ParseFailure {
  std::string json;
  std::string error;
};

// Shows the case by its text in test listings and failure messages.
void PrintTo(const ParseFailure& c, std::ostream* out) {
  *out << c.json;
}

class ManifestParseFailure : public testing::TestWithParam<ParseFailure> {};

TEST_P(ManifestParseFailure, GivesTheMessage) {
  auto manifest = parse_release_manifest(GetParam().json);
  ASSERT_FALSE(manifest.has_value());
  EXPECT_EQ(manifest.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestParseFailure,
    testing::Values(
        ParseFailure{"{", "the updater response is not valid JSON"},
        ParseFailure{"[]", "the updater response is not a JSON object"},
        ParseFailure{R"({"notes":"x"})", "the `version` field was not set on the updater response"},
        ParseFailure{R"({"version":2})", "invalid value for `version`: expected a string"},
        ParseFailure{R"({"version":"v2.0.0"})",
                     "invalid value for `version`: the major version must be a number"},
        ParseFailure{R"({"name":"2.0"})",
                     "invalid value for `name`: the version must have three numbers: "
                     "major.minor.patch"},
        ParseFailure{R"({"version":"2.0.0","pub_date":"2024-05-01"})",
                     "invalid value for `pub_date`: expected \"T\" between the date and the "
                     "time at position 11"},
        ParseFailure{R"({"version":"2.0.0","pub_date":"2023-02-30T00:00:00Z"})",
                     "invalid value for `pub_date`: the day of this month must be between 1 "
                     "and 28"},
        ParseFailure{R"({"version":"2.0.0","notes":["a"]})",
                     "invalid value for `notes`: expected a string"},
        ParseFailure{R"({"version":"2.0.0","platforms":[]})",
                     "invalid value for `platforms`: expected an object"}));

ReleaseManifest must_parse(const std::string& json) {
  auto manifest = parse_release_manifest(json);
  EXPECT_TRUE(manifest.has_value()) << (manifest ? "" : manifest.error());
  return manifest.value_or(ReleaseManifest{});
}

TEST(ManifestParse, ReadsEveryField) {
  const ReleaseManifest manifest = must_parse(R"({
    "version": "1.2.0-rc.1", "notes": "Faster installs", "pub_date": "2024-05-01T12:30:00+02:00",
    "unknown": {"ignored": true},
    "platforms": {"linux-x86_64": {"url": "https://u/a.deb", "signature": "c2ln"}}})");
  EXPECT_EQ(manifest.version_text, "1.2.0-rc.1");
  EXPECT_EQ(manifest.version.to_string(), "1.2.0-rc.1");
  EXPECT_EQ(manifest.notes, "Faster installs");
  EXPECT_EQ(manifest.pub_date, "2024-05-01T12:30:00+02:00");
  ASSERT_TRUE(manifest.platforms.has_value());
}

TEST(ManifestParse, NameStandsForVersionAndNullsAreAbsent) {
  const ReleaseManifest manifest =
      must_parse(R"({"name":"3.0.0","notes":null,"pub_date":null,"platforms":null})");
  EXPECT_EQ(manifest.version_text, "3.0.0");
  EXPECT_FALSE(manifest.notes.has_value());
  EXPECT_FALSE(manifest.pub_date.has_value());
  EXPECT_FALSE(manifest.platforms.has_value());
}

struct PickCase {
  std::string name;
  std::string json;
  std::string url;    // expected on success
  std::string error;  // expected on failure
};

// Test names and failure messages show the case by its name.
void PrintTo(const PickCase& c, std::ostream* out) {
  *out << c.name;
}

class ManifestPick : public testing::TestWithParam<PickCase> {};

TEST_P(ManifestPick, ChoosesTheDownload) {
  const PickCase& c = GetParam();
  auto download = pick_release_download(must_parse(c.json), kLinuxKeys);
  if (c.error.empty()) {
    ASSERT_TRUE(download.has_value()) << download.error();
    EXPECT_EQ(download->url, c.url);
    EXPECT_EQ(download->signature, "sig-" + c.url);
  } else {
    ASSERT_FALSE(download.has_value());
    EXPECT_EQ(download.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestPick,
    testing::Values(
        PickCase{"PackageKindWins", R"({"version":"2.0.0","platforms":{
            "linux-x86_64":{"url":"generic","signature":"sig-generic"},
            "linux-x86_64-deb":{"url":"deb","signature":"sig-deb"}}})",
                 "deb", ""},
        PickCase{"GenericKeyAlone", R"({"version":"2.0.0","platforms":{
            "linux-x86_64":{"url":"generic","signature":"sig-generic"}}})",
                 "generic", ""},
        PickCase{"OnlyAnotherSystem", R"({"version":"2.0.0","platforms":{
            "windows-x86_64":{"url":"exe","signature":"sig-exe"}}})",
                 "",
                 "None of the fallback platforms `[\"linux-x86_64-deb\", \"linux-x86_64\"]` "
                 "were found in the response `platforms` object"},
        PickCase{"TopLevel", R"({"version":"2.0.0","url":"top","signature":"sig-top"})", "top", ""},
        PickCase{"TopLevelIgnoredBesidePlatforms", R"({"version":"2.0.0","url":"top",
            "signature":"sig-top","platforms":{}})",
                 "",
                 "None of the fallback platforms `[\"linux-x86_64-deb\", \"linux-x86_64\"]` "
                 "were found in the response `platforms` object"},
        PickCase{"TopLevelWithoutUrl", R"({"version":"2.0.0","signature":"sig"})", "",
                 "the `url` field was not set on the updater response"},
        PickCase{"TopLevelWithoutSignature", R"({"version":"2.0.0","url":"top"})", "",
                 "the `signature` field was not set on the updater response"},
        PickCase{"EntryWithoutSignature", R"({"version":"2.0.0","platforms":{
            "linux-x86_64":{"url":"generic"}}})",
                 "",
                 "the `platforms.linux-x86_64.signature` field was not set on the updater "
                 "response"},
        PickCase{"EntryNotAnObject", R"({"version":"2.0.0","platforms":{
            "linux-x86_64-deb":"deb"}})",
                 "", "invalid value for `platforms.linux-x86_64-deb`: expected an object"}),
    [](const testing::TestParamInfo<PickCase>& info) { return info.param.name; });

}  // namespace
}  // namespace wexen::update
