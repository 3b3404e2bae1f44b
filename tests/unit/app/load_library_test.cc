#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/load_library.h"
#include "library/library_file_io.h"
#include "library/library_reader.h"
#include "library/library_records.h"
#include "platform/os_error.h"
#include "support/environment.h"
#include "support/library/sample_games.h"
#include "support/os_codes.h"
#include "support/temp_dir.h"

namespace wexen::app {
namespace {

void write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(LoadLibrary, NoFileGivesEmptyLibraryAndMakesTheFolder) {
  test::TempDir temp;
  const auto data_dir = temp / "share" / "example.wexen.store";
  auto shared = load_library_at(data_dir);
  ASSERT_TRUE(shared.has_value()) << shared.error();
  EXPECT_TRUE(std::filesystem::is_directory(data_dir));
  EXPECT_EQ((*shared)->data_dir, data_dir);
  EXPECT_TRUE((*shared)->library.games.empty());
  EXPECT_FALSE(std::filesystem::exists(data_dir / "library.json"));
}

TEST(LoadLibrary, ReadsTheFile) {
  test::TempDir temp;
  write_text(temp / "library.json",
             R"({"games":{"g":{"gameId":"g","slug":"s","title":"t","version":"1",)"
             R"("installDir":"/d","launch":"x","sizeOnDisk":5,"installedAt":7}}})");
  auto shared = load_library_at(temp.path());
  ASSERT_TRUE(shared.has_value()) << shared.error();
  const library::InstalledGame expected{"g", "s", "t", "1", "/d", "x", 5, 7, std::nullopt};
  EXPECT_EQ((*shared)->library.games, (library::LibraryMap{{"g", expected}}));
}

TEST(LoadLibrary, InvalidOrUnreadableFileGivesEmptyLibraryAndStaysUntouched) {
  test::TempDir temp;
  const std::string broken = R"({"games":{"g":{"gameId":"g"}}})";
  write_text(temp / "library.json", broken);
  auto shared = load_library_at(temp.path());
  ASSERT_TRUE(shared.has_value()) << shared.error();
  EXPECT_TRUE((*shared)->library.games.empty());
  EXPECT_EQ(library::read_whole_file(temp / "library.json"), broken);

  std::filesystem::remove(temp / "library.json");
  std::filesystem::create_directory(temp / "library.json");  // opens, but cannot be read
  shared = load_library_at(temp.path());
  ASSERT_TRUE(shared.has_value()) << shared.error();
  EXPECT_TRUE((*shared)->library.games.empty());
}

// Start-up never waits on library.json: what is not a regular file gives an
// empty library at once and is left as it is.
TEST(LoadLibrary, NameThatIsNotARegularFileGivesEmptyLibraryAtOnce) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path& file)> make;
  };
  const std::vector<Case> cases{
      {"a named pipe", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"a link to a named pipe",
       [](const auto& file) {
         ASSERT_EQ(::mkfifo((file.parent_path() / "pipe").c_str(), 0600), 0);
         std::filesystem::create_symlink("pipe", file);
       }},
      {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir temp;
    const auto file = temp / "library.json";
    c.make(file);
    auto loading = std::async(std::launch::async, [&] { return load_library_at(temp.path()); });
    const bool ended = loading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) {
      // Lets a reader stuck on the pipe see its end, so the test can end.
      ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
    }
    ASSERT_TRUE(ended) << "start-up waited on library.json";
    auto shared = loading.get();
    ASSERT_TRUE(shared.has_value()) << shared.error();
    EXPECT_TRUE((*shared)->library.games.empty());
    EXPECT_FALSE(std::filesystem::is_regular_file(file));
  }
}

TEST(LoadLibrary, IgnoredFileIsReplacedByTheNextSave) {
  test::TempDir temp;
  write_text(temp / "library.json", R"({"games":{"old":{"gameId":"old","sizeOnDisk":-1}}})");
  auto shared = load_library_at(temp.path());
  ASSERT_TRUE(shared.has_value()) << shared.error();
  ASSERT_TRUE(library::record_install((*shared)->library, test::sample_game("new")).has_value());
  EXPECT_EQ(library::parse_library(library::read_whole_file(temp / "library.json").value_or("")),
            (library::LibraryMap{{"new", test::sample_game("new")}}));
}

TEST(LoadLibrary, FolderBlockedByAFileGivesTheOsError) {
  test::TempDir temp;
  write_text(temp / "blocked", "x");
  auto direct = load_library_at(temp / "blocked");
  ASSERT_FALSE(direct.has_value());
  EXPECT_EQ(direct.error(), platform::os_error_text(test::os_codes().exists));
  auto below = load_library_at(temp / "blocked" / "app");
  ASSERT_FALSE(below.has_value());
  EXPECT_EQ(below.error(), platform::os_error_text(test::os_codes().below_a_file));
}

TEST(LoadLibrary, ResolvesTheApplicationDataFolder) {
  if (!test::names_are_bytes())
    GTEST_SKIP() << "the data folder follows XDG_DATA_HOME on Linux only";
  test::TempDir temp;
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  test::set_env("XDG_DATA_HOME", temp.path().string());
  auto shared = load_library("example.wexen.store");
  if (old)
    test::set_env("XDG_DATA_HOME", saved.c_str());
  else
    test::unset_env("XDG_DATA_HOME");
  ASSERT_TRUE(shared.has_value()) << shared.error();
  EXPECT_EQ((*shared)->data_dir, temp / "example.wexen.store");
  EXPECT_TRUE(std::filesystem::is_directory(temp / "example.wexen.store"));
}

}  // namespace
}  // namespace wexen::app
