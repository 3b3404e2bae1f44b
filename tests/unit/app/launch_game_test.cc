#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/app/command_world.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::app {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::commands::CommandWorld;
using test::commands::library_record;

void write_file(const fs::path& file, const std::string& data, fs::perms mode) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << data;
  fs::permissions(file, mode);
}

constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
constexpr fs::perms kReadWrite = fs::perms::owner_read | fs::perms::owner_write;

// A script that leaves `marker` behind when it runs.
std::string marker_script(const fs::path& marker) {
  return "#!/bin/sh\necho started > '" + marker.string() + "'\n";
}

// The places one case lays out: the game's install folder (not yet made)
// and a folder outside the data folder.
struct Places {
  fs::path install;
  fs::path outside;
  fs::path marker;  // where a started script leaves its mark
};

// Each case lays out a damaged or hostile install by hand, as a player, a
// broken disk or another program could leave it, and returns the launch
// text that library.json records.
struct Case {
  const char* name;
  std::function<std::string(const Places&)> arrange;
  std::string error;
};

TEST(LaunchGame, EachRefusalByItsRealCause) {
  const Case cases[] = {
      {"install folder deleted by hand",
       [](const Places& p) {
         write_file(p.install / "run.sh", marker_script(p.marker), kExecutable);
         fs::remove_all(p.install);
         return "run.sh";
       },
       "The game files are missing"},
      {"program file deleted",
       [](const Places& p) {
         write_file(p.install / "run.sh", marker_script(p.marker), kExecutable);
         write_file(p.install / "data.pak", "data", kReadWrite);
         fs::remove(p.install / "run.sh");
         return "run.sh";
       },
       "The game files are missing"},
      {"program is a link to nothing",
       [](const Places& p) {
         fs::create_directories(p.install);
         fs::create_symlink("gone.sh", p.install / "run.sh");
         return "run.sh";
       },
       "The game files are missing"},
      {"launch edited to climb out with ..",
       [](const Places& p) {
         write_file(p.install / "run.sh", marker_script(p.marker), kExecutable);
         return "../1.0/run.sh";
       },
       "Invalid launch path"},
      {"launch edited to hold a backslash",
       [](const Places& p) {
         write_file(p.install / "bin" / "run.sh", marker_script(p.marker), kExecutable);
         return "bin\\run.sh";
       },
       "Invalid launch path"},
      {"launch edited to an absolute path",
       [](const Places& p) {
         write_file(p.outside / "run.sh", marker_script(p.marker), kExecutable);
         fs::create_directories(p.install);
         return (p.outside / "run.sh").string();
       },
       "Invalid launch path"},
      {"program is a link to a program outside",
       [](const Places& p) {
         write_file(p.outside / "evil.sh", marker_script(p.marker), kExecutable);
         fs::create_directories(p.install);
         fs::create_symlink(p.outside / "evil.sh", p.install / "run.sh");
         return "run.sh";
       },
       "Refusing to launch outside the install folder"},
      {"folder on the way is a link to a folder outside",
       [](const Places& p) {
         write_file(p.outside / "bin" / "run.sh", marker_script(p.marker), kExecutable);
         fs::create_directories(p.install);
         fs::create_directory_symlink(p.outside / "bin", p.install / "bin");
         return "bin/run.sh";
       },
       "Refusing to launch outside the install folder"},
      {"link into a sibling folder whose name begins with the install folder's",
       [](const Places& p) {
         const fs::path sibling =
             p.install.parent_path() / (p.install.filename().string() + "-old");
         write_file(sibling / "run.sh", marker_script(p.marker), kExecutable);
         fs::create_directories(p.install);
         fs::create_symlink("../1.0-old/run.sh", p.install / "run.sh");
         return "run.sh";
       },
       "Refusing to launch outside the install folder"},
      {"program resolves to the install folder itself",
       [](const Places& p) {
         fs::create_directories(p.install);
         fs::create_directory_symlink(".", p.install / "here");
         return "here";
       },
       "Refusing to launch outside the install folder"},
      {"program is a folder",
       [](const Places& p) {
         fs::create_directories(p.install / "bin");
         return "bin";
       },
       "Could not start the game: Permission denied (os error 13)"},
      {"file without execute permission",
       [](const Places& p) {
         write_file(p.install / "run.sh", marker_script(p.marker), kReadWrite);
         return "run.sh";
       },
       "Could not start the game: Permission denied (os error 13)"},
      {"file the system cannot run",
       [](const Places& p) {
         write_file(p.install / "game.bin", std::string("\x01\x02\x03 not a program", 19),
                    kExecutable);
         return "game.bin";
       },
       "Could not start the game: Exec format error (os error 8)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir root;
    CommandWorld world(root / "data");
    const Places places{world.install_dir("g"), root / "outside", root / "marker"};
    const std::string launch = c.arrange(places);
    world.load({library_record(world.data_dir(), "g", launch)});
    const std::string file_before = read_file(world.data_dir() / "library.json");

    auto answer = world.call("launch_game", {{"gameId", "g"}});

    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.error);
    // Nothing was started, so nothing was recorded either.
    EXPECT_EQ(world.app.shared->library.games.at("g").last_played, std::nullopt);
    EXPECT_EQ(read_file(world.data_dir() / "library.json"), file_before);
    EXPECT_FALSE(fs::exists(places.marker));
  }
}

TEST(LaunchGame, IdChecksComeFirst) {
  const test::TempDir root;
  CommandWorld world(root.path());
  world.load({library_record(root.path(), "g", "run.sh")});
  const struct {
    const char* id;
    const char* error;
  } cases[] = {
      {"../g", "Invalid game id"},
      {"", "Invalid game id"},
      {"other", "This game is not installed"},
      {"G", "This game is not installed"},
  };
  for (const auto& c : cases) {
    auto answer = world.call("launch_game", {{"gameId", c.id}});
    ASSERT_FALSE(answer.has_value()) << c.id;
    EXPECT_EQ(answer.error(), c.error) << c.id;
  }
}

// Links that stay inside the install folder are followed, and what starts is
// the program they lead to.
TEST(LaunchGame, LinksInsideTheInstallFolderAreFollowed) {
  const test::TempDir root;
  CommandWorld world(root / "data");
  const fs::path install = world.install_dir("g");
  write_file(install / "bin" / "real.sh", marker_script(root / "marker"), kExecutable);
  fs::create_symlink("bin/real.sh", install / "start");
  world.load({library_record(world.data_dir(), "g", "./start")});

  auto answer = world.call("launch_game", {{"gameId", "g"}});

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
  EXPECT_TRUE(test::wait_until([&] { return fs::exists(root / "marker"); }));
  EXPECT_NE(world.app.shared->library.games.at("g").last_played, std::nullopt);
}

// The install folder itself may lie elsewhere through a link: both paths are
// resolved before they are compared.
TEST(LaunchGame, InstallFolderReachedThroughALink) {
  const test::TempDir root;
  CommandWorld world(root / "data");
  write_file(root / "elsewhere" / "run.sh", marker_script(root / "marker"), kExecutable);
  fs::create_directories(world.install_dir("g").parent_path());
  fs::create_directory_symlink(root / "elsewhere", world.install_dir("g"));
  world.load({library_record(world.data_dir(), "g", "run.sh")});

  auto answer = world.call("launch_game", {{"gameId", "g"}});

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_TRUE(test::wait_until([&] { return fs::exists(root / "marker"); }));
}

}  // namespace
}  // namespace wexen::app
