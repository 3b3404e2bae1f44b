#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/library_file_io.h"
#include "library/library_reader.h"
#include "library/library_writer.h"
#include "library/save_library.h"
#include "platform/os_error.h"
#include "support/library/sample_games.h"
#include "support/links.h"
#include "support/os_codes.h"
#include "support/temp_dir.h"

namespace wexen::library {
namespace {

TEST(SaveLibrary, WritesTheLayoutAndMakesMissingFolders) {
  test::TempDir temp;
  const auto data_dir = temp / "a" / "b";
  ASSERT_TRUE(library::save_library(data_dir, test::golden_games()).has_value());
  EXPECT_EQ(library::read_whole_file(data_dir / "library.json"),
            library::library_text(test::golden_games()));
  EXPECT_FALSE(std::filesystem::exists(data_dir / "library.json.tmp"));

  ASSERT_TRUE(library::save_library(data_dir, {}).has_value());
  EXPECT_EQ(library::read_whole_file(data_dir / "library.json"), "{\n  \"games\": {}\n}");
}

TEST(SaveLibrary, OverwritesAnOldTemporaryFile) {
  test::TempDir temp;
  std::ofstream(temp / "library.json.tmp") << std::string(10000, 'x');
  ASSERT_TRUE(library::save_library(temp.path(), {}).has_value());
  EXPECT_EQ(library::read_whole_file(temp / "library.json"), "{\n  \"games\": {}\n}");
}

// A stale library.json.tmp is replaced, never written through: a link
// there leaves its target as it was.
TEST(SaveLibrary, ReplacesWhateverHoldsTheTemporaryName) {
  if (!test::links_supported()) GTEST_SKIP() << "this system makes no symbolic links";
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path& temp)> make;
  };
  const std::vector<Case> cases{
      {"a link to a file",
       [](const auto& t) {
         std::filesystem::create_symlink(t / "target", t / "library.json.tmp");
       }},
      {"a link to nothing",
       [](const auto& t) {
         std::filesystem::remove(t / "target");
         std::filesystem::create_symlink(t / "target", t / "library.json.tmp");
       }},
      {"a link to the library itself",
       [](const auto& t) {
         std::filesystem::create_symlink("library.json", t / "library.json.tmp");
       }},
  };
  const LibraryMap games = {{"g", test::sample_game("g")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir temp;
    std::ofstream(temp / "target") << "not the launcher's";
    std::ofstream(temp / "library.json") << "old library";
    c.make(temp.path());
    ASSERT_TRUE(save_library(temp.path(), games).has_value());
    EXPECT_EQ(read_whole_file(temp / "library.json"), library_text(games));
    EXPECT_FALSE(std::filesystem::is_symlink(temp / "library.json"));
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(temp / "library.json.tmp")));
    if (std::filesystem::exists(temp / "target")) {
      EXPECT_EQ(read_whole_file(temp / "target"), "not the launcher's");
    }
  }
}

// A rename that fails leaves the last complete file and the new bytes beside it.
TEST(SaveLibrary, FailedRenameKeepsOldFileAndTemporaryFile) {
  test::TempDir temp;
  std::filesystem::create_directories(temp / "library.json" / "inside");
  const library::LibraryMap games = {{"g", test::sample_game("g")}};
  const Status saved = library::save_library(temp.path(), games);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), platform::os_error_text(test::os_codes().is_folder));
  EXPECT_TRUE(std::filesystem::exists(temp / "library.json" / "inside"));
  EXPECT_EQ(library::read_whole_file(temp / "library.json.tmp"), library::library_text(games));
}

TEST(SaveLibrary, UnwritableFolderGivesTheOsError) {
  test::TempDir temp;
  std::ofstream(temp / "file") << "x";
  const Status saved = library::save_library(temp / "file", {});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), platform::os_error_text(test::os_codes().exists));
  std::filesystem::create_directory(temp / "dir");
  std::filesystem::create_directory(temp / "dir" / "library.json.tmp");
  EXPECT_EQ(library::save_library(temp / "dir", {}).error(),
            platform::os_error_text(test::os_codes().is_folder));
}

}  // namespace
}  // namespace wexen::library
