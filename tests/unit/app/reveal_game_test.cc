#include <gtest/gtest.h>

#include <filesystem>

#include "support/app/command_world.h"
#include "support/temp_dir.h"

namespace wexen::app {
namespace {

namespace fs = std::filesystem;
using test::commands::CommandWorld;
using test::commands::library_record;

class RevealGameTest : public testing::Test {
 protected:
  RevealGameTest() {
    fs::create_directories(world_.install_dir("g"));
    world_.load({library_record(world_.data_dir(), "g", "run.sh"),
                 library_record(world_.data_dir(), "gone", "run.sh")});
  }

  test::TempDir root_;
  CommandWorld world_{root_.path()};
};

TEST_F(RevealGameTest, ShowsTheInstallFolder) {
  auto answer = world_.call("reveal_game", {{"gameId", "g"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
  EXPECT_EQ(world_.opener->revealed(), std::vector<fs::path>{world_.install_dir("g")});
}

TEST_F(RevealGameTest, RefusalsAskNoFileManager) {
  const struct {
    const char* id;
    const char* error;
  } cases[] = {
      {"a b", "Invalid game id"},
      {"never", "This game is not installed"},
      {"gone", "The game files are missing"},  // its folder was never there
  };
  for (const auto& c : cases) {
    auto answer = world_.call("reveal_game", {{"gameId", c.id}});
    ASSERT_FALSE(answer.has_value()) << c.id;
    EXPECT_EQ(answer.error(), c.error) << c.id;
  }
  EXPECT_TRUE(world_.opener->revealed().empty());
}

TEST_F(RevealGameTest, FolderDeletedByHandIsMissing) {
  fs::remove_all(world_.install_dir("g"));
  auto answer = world_.call("reveal_game", {{"gameId", "g"}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "The game files are missing");
}

TEST_F(RevealGameTest, OpenerErrorReachesThePageUnchanged) {
  const std::string error = "No such file or directory (os error 2)";
  world_.opener->fail_with(error);
  auto answer = world_.call("reveal_game", {{"gameId", "g"}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), error);
}

}  // namespace
}  // namespace wexen::app
