#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "library/game_paths.h"
#include "library/library_file_io.h"
#include "library/library_reader.h"
#include "library/library_records.h"
#include "platform/clock.h"
#include "platform/os_error.h"
#include "support/library/sample_games.h"
#include "support/os_codes.h"
#include "support/temp_dir.h"

namespace wexen::library {
namespace {

// A library on a fresh data folder, holding games "B", "a" and "ab".
class LibraryRecords : public ::testing::Test {
 protected:
  LibraryRecords() : library_(std::make_shared<library::Library>(temp_.path())) {
    for (const char* id : {"ab", "a", "B"}) library_->games[id] = test::sample_game(id);
  }

  library::LibraryMap file_library() const {
    auto bytes = library::read_whole_file(temp_ / "library.json");
    if (!bytes) return {};
    return library::parse_library(*bytes).value_or(library::LibraryMap{{"<invalid file>", {}}});
  }

  // Makes every save fail at the rename (library.json is a folder).
  void block_saves() { std::filesystem::create_directories(temp_ / "library.json" / "x"); }

  test::TempDir temp_;
  std::shared_ptr<library::Library> library_;
};

TEST_F(LibraryRecords, FindInstalled) {
  EXPECT_EQ(library::find_installed(*library_, "a"), test::sample_game("a"));
  EXPECT_EQ(library::find_installed(*library_, "A").error(), "This game is not installed");
  EXPECT_EQ(library::find_installed(*library_, "../a").error(), "Invalid game id");
  EXPECT_EQ(library::find_installed(*library_, "").error(), "Invalid game id");
}

TEST_F(LibraryRecords, ListSkipsMissingFoldersAndReportsTheComputedPath) {
  for (const char* id : {"B", "ab"}) {
    std::filesystem::create_directories(*library::install_dir(temp_.path(), test::sample_game(id)));
  }
  std::filesystem::remove_all(
      library::game_dir(temp_.path(), *library::GameId::make("ab")));  // deleted behind our back
  std::filesystem::create_directories(*library::install_dir(temp_.path(), test::sample_game("a")));

  const auto listed = library::list_installed(*library_);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].game_id, "B");
  EXPECT_EQ(listed[1].game_id, "a");
  EXPECT_EQ(listed[0].install_dir, (temp_ / "games" / "B" / "1.0").string());
  library::InstalledGame unchanged_apart_from_path = listed[1];
  unchanged_apart_from_path.install_dir = test::sample_game("a").install_dir;
  EXPECT_EQ(unchanged_apart_from_path, test::sample_game("a"));
  EXPECT_TRUE(library_->games.contains("ab"));
  EXPECT_EQ(library_->games.at("a").install_dir, test::sample_game("a").install_dir);
}

TEST(ListInstalled, PathThatIsNotUtf8IsReportedWithReplacementCharacters) {
  if (!test::names_are_bytes()) GTEST_SKIP() << "file names here are always Unicode";
  test::TempDir temp;
  auto records = std::make_shared<library::Library>(temp / "j\xE9r\xF4me");
  records->games["g"] = test::sample_game("g");
  std::filesystem::create_directories(
      *library::install_dir(records->data_dir, test::sample_game("g")));
  const auto listed = library::list_installed(*records);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].install_dir, (temp / "j\uFFFDr\uFFFDme/games/g/1.0").string());
}

TEST_F(LibraryRecords, RecordInstallReplacesAndSaves) {
  library::InstalledGame update = test::sample_game("a");
  update.version = "2.0";
  update.last_played.reset();
  library_->games["a"].last_played = 5;
  ASSERT_TRUE(library::record_install(*library_, update).has_value());
  EXPECT_EQ(library_->games.at("a"), update);
  EXPECT_EQ(file_library(), library_->games);
}

TEST_F(LibraryRecords, MarkPlayedSetsNowAndSavesEvenWithoutRecord) {
  const auto before = platform::now_secs();
  ASSERT_TRUE(library::mark_played(*library_, "a").has_value());
  const auto played = library_->games.at("a").last_played;
  ASSERT_TRUE(played.has_value());
  EXPECT_GE(*played, before);
  EXPECT_LE(*played, platform::now_secs());
  EXPECT_EQ(file_library(), library_->games);

  std::filesystem::remove(temp_ / "library.json");
  ASSERT_TRUE(library::mark_played(*library_, "gone").has_value());
  EXPECT_FALSE(library_->games.contains("gone"));
  EXPECT_EQ(file_library(), library_->games);
}

TEST_F(LibraryRecords, ForgetGameRemovesSavesAndRunsTheFollowUpUnderTheLock) {
  bool locked_during_follow_up = false;
  ASSERT_TRUE(library::forget_game(*library_, "a", [&] {
                locked_during_follow_up = !library_->mutex.try_lock();
              }).has_value());
  EXPECT_TRUE(locked_during_follow_up);
  EXPECT_FALSE(library_->games.contains("a"));
  EXPECT_EQ(file_library(), library_->games);

  std::filesystem::remove(temp_ / "library.json");
  ASSERT_TRUE(library::forget_game(*library_, "never-installed").has_value());
  EXPECT_EQ(file_library(), library_->games);
}

// A failed save hands the OS message on; memory keeps the change and the
// file keeps its last complete content.
TEST_F(LibraryRecords, FailedSaveKeepsTheChangeInMemory) {
  block_saves();
  const std::string message = platform::os_error_text(test::os_codes().is_folder);
  EXPECT_EQ(library::record_install(*library_, test::sample_game("new")).error(), message);
  EXPECT_TRUE(library_->games.contains("new"));
  EXPECT_EQ(library::mark_played(*library_, "new").error(), message);
  EXPECT_TRUE(library_->games.at("new").last_played.has_value());
  bool followed_up = false;
  EXPECT_EQ(library::forget_game(*library_, "new", [&] { followed_up = true; }).error(), message);
  EXPECT_FALSE(library_->games.contains("new"));
  EXPECT_FALSE(followed_up);
}

}  // namespace
}  // namespace wexen::library
