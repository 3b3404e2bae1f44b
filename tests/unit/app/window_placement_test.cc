#include "app/window_placement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/window_placement_file.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace wexen::app {
namespace {

void write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The file as launchers before this one wrote it: it must still be read,
// so that a player's saved placement survives an update.
constexpr const char* kOldFile =
    R"({"main":{"decorated":true,"fullscreen":false,"height":700,"maximized":true,)"
    R"("visible":true,"width":1100,"x":40,"y":30}})";

struct ReadCase {
  const char* name;
  std::string text;
  WindowPlacements expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

class Read : public testing::TestWithParam<ReadCase> {};

TEST_P(Read, KeepsWhatIsReadable) {
  test::TempDir dir;
  write_text(dir / ".window-state.json", GetParam().text);
  EXPECT_EQ(read_window_placements(dir / ".window-state.json"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Read,
    testing::Values(
        ReadCase{"old_file", kOldFile, {{"main", {1100, 700, 40, 30, true, true, true, false}}}},
        ReadCase{"no_position",
                 R"({"main":{"width":1280,"height":800}})",
                 {{"main", {1280, 800, std::nullopt, std::nullopt, false, true, true, false}}}},
        ReadCase{"half_a_position",
                 R"({"main":{"width":1280,"height":800,"x":5}})",
                 {{"main", {1280, 800, std::nullopt, std::nullopt, false, true, true, false}}}},
        ReadCase{"damaged_entry_alone_lost",
                 R"({"main":{"width":900,"height":700,"hidden":true},"other":7})",
                 {{"main", {900, 700, std::nullopt, std::nullopt, false, true, true, false}}}},
        ReadCase{"wrong_types_fall_back",
                 R"({"main":{"width":"wide","height":700.5,"visible":"no"}})",
                 {{"main", {}}}},
        ReadCase{"not_json", "{\"main\":", {}}, ReadCase{"not_an_object", "[1,2]", {}},
        ReadCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacementFile, MissingFileIsNoPlacement) {
  test::TempDir dir;
  EXPECT_TRUE(read_window_placements(dir / "none.json").empty());
}

TEST(WindowPlacementFile, RoundTrips) {
  test::TempDir dir;
  const WindowPlacements placements = {
      {"main", {1100, 700, 40, -30, true, false, false, true}},
      {"other", {800, 600, std::nullopt, std::nullopt, false, true, true, false}},
  };
  // The folder is made when missing.
  const auto file = dir / "config" / ".window-state.json";
  ASSERT_TRUE(write_window_placements(file, placements));
  EXPECT_EQ(read_window_placements(file), placements);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST(WindowPlacementFile, WritesTheOldFormat) {
  test::TempDir dir;
  ASSERT_TRUE(write_window_placements(dir / "s.json",
                                      {{"main", {1100, 700, 40, 30, true, true, true, false}}}));
  EXPECT_EQ(test::read_file(dir / "s.json"), kOldFile);
}

TEST(WindowPlacementFile, ReplacesTheFileWhole) {
  test::TempDir dir;
  write_text(dir / "s.json", std::string(4096, ' ') + kOldFile);
  ASSERT_TRUE(write_window_placements(dir / "s.json", {{"main", {}}}));
  EXPECT_EQ(read_window_placements(dir / "s.json"), (WindowPlacements{{"main", {}}}));
}

TEST(WindowPlacementFile, FolderThatCannotBeMadeFails) {
  test::TempDir dir;
  write_text(dir / "file", "");
  EXPECT_FALSE(write_window_placements(dir / "file" / "s.json", {{"main", {}}}));
}

struct FollowCase {
  const char* name;
  WindowObservation seen;
  WindowPlacement expected;
};

void PrintTo(const FollowCase& c, std::ostream* out) {
  *out << c.name;
}

class Follow : public testing::TestWithParam<FollowCase> {};

// The normal size and position survive maximising and full screen.
TEST_P(Follow, KeepsTheNormalPlacement) {
  const WindowPlacement saved{1000, 700, 10, 20, false, true, true, false};
  EXPECT_EQ(follow_window(saved, GetParam().seen), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, Follow,
                         testing::Values(FollowCase{"moved",
                                                    {1100, 750, 30, 40, false, false, true, true},
                                                    {1100, 750, 30, 40, false, true, true, false}},
                                         FollowCase{"maximized",
                                                    {1920, 1080, 0, 0, true, false, true, true},
                                                    {1000, 700, 10, 20, true, true, true, false}},
                                         FollowCase{"fullscreen",
                                                    {1920, 1080, 0, 0, false, true, true, false},
                                                    {1000, 700, 10, 20, false, true, false, true}},
                                         FollowCase{
                                             "hidden",
                                             {1000, 700, 10, 20, false, false, false, true},
                                             {1000, 700, 10, 20, false, false, true, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wexen::app
