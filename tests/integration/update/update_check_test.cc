#include "update/update_check.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/os_error.h"
#include "support/os_codes.h"
#include "update_fixture.h"

namespace wexen::update {
namespace {

using nlohmann::json;

const std::string kFallbackMessage = "None of the fallback platforms `[\"" + own_kind_key() +
                                     "\", \"" + own_key() +
                                     "\"]` were found in the response `platforms` object";

struct CheckCase {
  std::string name;
  json route;             // the manifest route
  std::string info_json;  // expected UpdateInfo, or empty when the check fails
  std::string error;
};

// Test names and failure messages show the case by its name.
void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.name;
}

class CheckForUpdate : public UpdateServerTest, public testing::WithParamInterface<CheckCase> {};

json platforms(std::initializer_list<std::string> keys) {
  json out = json::object();
  for (const std::string& key : keys) out[key] = {{"url", "https://u/" + key}, {"signature", "s"}};
  return out;
}

json manifest_route(json manifest) {
  return {{"body", manifest.dump()}};
}

TEST_P(CheckForUpdate, AnswersAndFillsTheSlot) {
  const CheckCase& c = GetParam();
  server_.route(kManifestPath, c.route);
  put_pending("9.9.9");  // what an earlier check left

  auto info = check_app_update(pending_, settings_, http_);

  if (c.error.empty()) {
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(to_json(*info).dump(), c.info_json);
    // A completed check replaces the slot with its own outcome.
    auto slot = pending();
    EXPECT_EQ(slot.has_value(), info->available);
    if (slot) {
      EXPECT_EQ(slot->version, *info->version);
    }
  } else {
    ASSERT_FALSE(info.has_value());
    EXPECT_EQ(info.error(), c.error);
    // A failed check leaves the slot alone.
    ASSERT_TRUE(pending().has_value());
    EXPECT_EQ(pending()->version, "9.9.9");
  }
  const auto requests = requests_for(kManifestPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(header(requests[0], "accept"), "application/json");
  EXPECT_EQ(requests[0]["method"], "GET");
}

const std::string kNoUpdate =
    R"({"available":false,"version":null,"notes":null,"current":"0.1.0"})";

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckForUpdate,
    testing::Values(
        CheckCase{"SameVersion",
                  manifest_route({{"version", "0.1.0"},
                                  {"notes", "Same"},
                                  {"platforms", platforms({own_key()})}}),
                  kNoUpdate, ""},
        CheckCase{
            "RebuildOfCurrent",
            manifest_route({{"version", "0.1.0+build.7"}, {"platforms", platforms({own_key()})}}),
            R"({"available":true,"version":"0.1.0+build.7","notes":null,"current":"0.1.0"})", ""},
        CheckCase{"LowerVersion",
                  manifest_route({{"version", "0.0.9"}, {"platforms", platforms({own_key()})}}),
                  kNoUpdate, ""},
        CheckCase{
            "PreReleaseOfCurrent",
            manifest_route({{"version", "0.1.0-rc.1"}, {"platforms", platforms({own_key()})}}),
            kNoUpdate, ""},
        CheckCase{
            "NewerWithGenericKeyOnly",
            manifest_route({{"version", "0.2.0"},
                            {"notes", "Faster installs"},
                            {"platforms", platforms({own_key()})}}),
            R"({"available":true,"version":"0.2.0","notes":"Faster installs","current":"0.1.0"})",
            ""},
        CheckCase{"NewerWithoutNotes",
                  manifest_route({{"version", "1.0.0-beta.2"},
                                  {"platforms", platforms({own_kind_key(), other_key()})}}),
                  R"({"available":true,"version":"1.0.0-beta.2","notes":null,"current":"0.1.0"})",
                  ""},
        CheckCase{"NewerWithOnlyAnotherSystemsKey",
                  manifest_route({{"version", "0.2.0"},
                                  {"platforms", platforms({other_key(), "darwin-aarch64"})}}),
                  "", kFallbackMessage},
        CheckCase{"NotNewerWithoutUsableKey",
                  manifest_route({{"version", "0.1.0"}, {"platforms", platforms({other_key()})}}),
                  kNoUpdate, ""},
        CheckCase{
            "NameInsteadOfVersion",
            manifest_route(
                {{"name", "0.2.0"}, {"notes", "Renamed"}, {"platforms", platforms({own_key()})}}),
            R"({"available":true,"version":"0.2.0","notes":"Renamed","current":"0.1.0"})", ""},
        CheckCase{
            "TopLevelDownload",
            manifest_route({{"version", "0.2.0"}, {"url", "https://u/x"}, {"signature", "s"}}),
            R"({"available":true,"version":"0.2.0","notes":null,"current":"0.1.0"})", ""},
        CheckCase{"TopLevelWithoutUrl", manifest_route({{"version", "0.2.0"}, {"signature", "s"}}),
                  "", "the `url` field was not set on the updater response"},
        CheckCase{"TopLevelWithoutSignature",
                  manifest_route({{"version", "0.2.0"}, {"url", "https://u/x"}}), "",
                  "the `signature` field was not set on the updater response"},
        CheckCase{"BadPubDate",
                  manifest_route({{"version", "0.2.0"},
                                  {"pub_date", "yesterday"},
                                  {"platforms", platforms({own_key()})}}),
                  "", "invalid value for `pub_date`: the year must be 4 digits"},
        CheckCase{"NoContent", {{"status", 204}}, kNoUpdate, ""},
        CheckCase{"ServerError",
                  {{"status", 500}, {"body", "{\"version\":\"9.0.0\"}"}},
                  "",
                  "Could not fetch a valid release JSON from the remote"},
        // An error page is not read, whatever its size.
        CheckCase{"ServerErrorWithLargeBody",
                  {{"status", 500}, {"body_size", 2 * 1024 * 1024}},
                  "",
                  "Could not fetch a valid release JSON from the remote"},
        CheckCase{"NotFound",
                  {{"status", 404}},
                  "",
                  "Could not fetch a valid release JSON from the remote"},
        CheckCase{"NotJson",
                  {{"body", "<html>maintenance</html>"}},
                  "",
                  "the updater response is not valid JSON"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST_F(UpdateServerTest, PlaceholdersAreReplacedPlainAndPercentEncoded) {
  settings_.endpoints = {
      "https://updates.wexen.example/{{target}}/%7B%7Barch%7D%7D/%7b%7bbundle_type%7d%7d/"
      "latest.json?from={{current_version}}"};
  const auto& facts = test::expected_facts();
  server_.route(
      std::string("/") + facts.os + "/x86_64/" + facts.package_kind + "/latest.json?from=0.1.0",
      {{"body", json{{"version", "0.1.0"}}.dump()}});
  auto info = check_for_update(pending_, settings_, http_);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_FALSE(info->available);
}

TEST_F(UpdateServerTest, NoEndpoints) {
  settings_.endpoints.clear();
  auto info = check_for_update(pending_, settings_, http_);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), "Updater does not have any endpoints set.");
}

TEST_F(UpdateServerTest, LaterEndpointIsTriedAfterAFailedOne) {
  settings_.endpoints = {"https://updates.wexen.example/missing.json",
                         "https://updates.wexen.example/second.json"};
  server_.route(
      "/second.json",
      {{"body", json{{"version", "0.3.0"}, {"platforms", platforms({own_key()})}}.dump()}});
  auto info = check_for_update(pending_, settings_, http_);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ(info->version, "0.3.0");
}

TEST_F(UpdateServerTest, UnreachableServerGivesTheClientsTextAndKeepsTheSlot) {
  put_pending("0.5.0");
  server_.stop();
  auto info = check_for_update(pending_, settings_, http_);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error(), "could not connect to updates.wexen.example: " +
                              platform::os_error_message(test::os_codes().connection_refused));
  ASSERT_TRUE(pending().has_value());
  EXPECT_EQ(pending()->version, "0.5.0");
}

TEST_F(UpdateServerTest, FoundUpdateIsKeptWhole) {
  serve_manifest(newer_release("!<arch>\n"));
  ASSERT_TRUE(check_for_update(pending_, settings_, http_).has_value());
  auto slot = pending();
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->version, "0.2.0");
  EXPECT_EQ(slot->notes, "Faster installs");
  EXPECT_EQ(slot->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(slot->url, kInstallerUrl);
  EXPECT_FALSE(slot->signature.empty());
}

// A manifest is read into memory only up to 1 MiB: exactly that much is a
// manifest, one byte more (here in the release notes) is refused.
TEST_F(UpdateServerTest, ManifestIsReadUpToOneMebibyte) {
  const json shape = {{"version", "0.2.0"}, {"notes", ""}, {"platforms", platforms({own_key()})}};
  const std::size_t padding = 1024 * 1024 - shape.dump().size();
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    json manifest = shape;
    manifest["notes"] = std::string(padding + extra, 'n');
    serve_manifest(manifest);
    auto info = check_for_update(pending_, settings_, http_);
    if (extra == 0) {
      ASSERT_TRUE(info.has_value()) << info.error();
      EXPECT_EQ(info->version, "0.2.0");
    } else {
      ASSERT_FALSE(info.has_value());
      EXPECT_EQ(info.error(), "The update manifest is larger than 1 MiB and was not read");
    }
  }
}

}  // namespace
}  // namespace wexen::update
