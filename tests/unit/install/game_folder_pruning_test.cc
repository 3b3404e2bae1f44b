#include "install/game_folder_pruning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/deep_tree.h"
#include "support/links.h"
#include "support/temp_dir.h"

namespace wexen::install {
namespace {

namespace fs = std::filesystem;

// Everything but the kept version goes, however deep, with the launcher's
// descriptor limit far below the depth; links go as themselves.
TEST(PruneGameFolder, LeavesOnlyTheKeptVersion) {
  if (!test::links_supported()) GTEST_SKIP() << "this system makes no symbolic links";
  if (test::running_under_wine()) GTEST_SKIP() << "Wine ends paths at the host's PATH_MAX";
  const test::TempDir root(test::memory_backed_folder());
  const fs::path game = root / "games" / "g";
  fs::create_directories(game / "2.0");
  std::ofstream(game / "2.0" / "game.exe") << "new";
  test::make_nested_folders(game / "1.0", 3000, "old", "x");
  test::make_nested_folders(game / ".staging", 3000, "left");
  std::ofstream(game / "stray-file") << "stray";
  fs::create_directories(root / "outside");
  std::ofstream(root / "outside" / "keep") << "kept";
  fs::create_directory_symlink(root / "outside", game / "link-to-outside");
  ASSERT_FALSE(HasFatalFailure());

  {
    const test::DescriptorLimit limit(256);
    prune_game_folder(game, "2.0");
  }

  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(game))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"2.0"});
  EXPECT_TRUE(fs::exists(game / "2.0" / "game.exe"));
  EXPECT_TRUE(fs::exists(root / "outside" / "keep"));
}

}  // namespace
}  // namespace wexen::install
