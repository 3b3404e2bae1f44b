#include "platform/file_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/deep_tree.h"
#include "support/links.h"
#include "support/temp_dir.h"

namespace wexen::platform {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& data) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << data;
}

// A tree made under the folder `top`, beside a folder "outside" that links
// in the tree may point at, and the bytes the tree's files hold.
struct TreeCase {
  std::string name;
  std::function<void(const fs::path& top)> make;
  std::uint64_t size;
};

// Every tree is measured and removed with the descriptor limit far below its
// depth, and nothing a link points at is touched.
TEST(FileTree, MeasuresAndRemovesEveryTreeUnderALowDescriptorLimit) {
  if (test::running_under_wine()) GTEST_SKIP() << "Wine ends paths at the host's PATH_MAX";
  const std::vector<TreeCase> cases{
      {"3,000 nested folders", [](const fs::path& top) { test::make_nested_folders(top, 3000); },
       0},
      {"3,000 nested folders with a file in each",
       [](const fs::path& top) { test::make_nested_folders(top, 3000, "level", "12345"); },
       3000 * 5},
      {"5,000 files in one folder and 500 folders beside it",
       [](const fs::path& top) {
         for (int i = 0; i < 5000; ++i) write(top / "files" / std::to_string(i), "ab");
         for (int i = 0; i < 500; ++i) write(top / std::to_string(i) / "x", "abc");
       },
       5000 * 2 + 500 * 3},
      {"links, each taken as itself",
       [](const fs::path& top) {
         write(top / "bin" / "game", "1234567");
         fs::create_symlink("bin/game", top / "start");
         fs::create_directory_symlink("../outside", top / "out");
         fs::create_symlink("nowhere", top / "bin" / "dangling");
       },
       7 + 8 + 10 + 7},
      {"an empty folder", [](const fs::path& top) { fs::create_directories(top); }, 0},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir root(test::memory_backed_folder());
    write(root / "outside" / "keep", "kept");
    c.make(root / "top");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    {
      const test::DescriptorLimit limit(256);
      const auto size = folder_size(root / "top");
      ASSERT_TRUE(size.has_value()) << size.error();
      EXPECT_EQ(*size, c.size);
      const Status removed = remove_tree(root / "top");
      ASSERT_TRUE(removed.has_value()) << removed.error();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "top")));
    EXPECT_TRUE(fs::exists(root / "outside" / "keep"));
  }
}

// What is not a folder is measured and removed as itself.
TEST(FileTree, FileLinkAndMissingPath) {
  if (!test::links_supported()) GTEST_SKIP() << "this system makes no symbolic links";
  const test::TempDir root;
  write(root / "file", "12345");
  fs::create_directory_symlink("folder", root / "link");
  write(root / "folder" / "inside", "kept");

  EXPECT_EQ(folder_size(root / "file"), 5u);
  EXPECT_EQ(folder_size(root / "link"), 6u);
  EXPECT_EQ(folder_size(root / "missing").error(), "No such file or directory (os error 2)");

  EXPECT_TRUE(remove_tree(root / "file").has_value());
  EXPECT_TRUE(remove_tree(root / "link").has_value());
  EXPECT_TRUE(remove_tree(root / "missing").has_value());
  EXPECT_FALSE(fs::exists(root / "file"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
  EXPECT_TRUE(fs::exists(root / "folder" / "inside"));
}

}  // namespace
}  // namespace wexen::platform
