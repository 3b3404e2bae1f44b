#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/list_folder.h"
#include "platform/file_name_rules.h"
#include "platform/file_tree.h"
#include "platform/os_error.h"
#include "support/install/archive_builder.h"
#include "support/links.h"
#include "support/os_codes.h"
#include "support/temp_dir.h"

namespace wexen::install {
namespace {

namespace fs = std::filesystem;
using test::install::write_file;

std::vector<std::string> names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> result;
  for (const auto& entry : entries) result.push_back(entry.name + (entry.is_folder ? "/" : ""));
  return result;
}

TEST(ListFolder, SortsByBytesAndDropsClutter) {
  test::TempDir dir;
  for (const char* name : {"b.exe", "A.EXE", "a.txt", ".DS_Store", "Thumbs.db"}) {
    write_file(dir / name, "x");
  }
  fs::create_directories(dir / "__MACOSX");
  fs::create_directories(dir / "Data");
  EXPECT_EQ(names(list_folder(dir.path())),
            (std::vector<std::string>{"A.EXE", "Data/", "a.txt", "b.exe"}));
  EXPECT_EQ(list_folder(dir.path()).front().path, dir / "A.EXE");
}

// Links, names that are not UTF-8 and names differing only in case exist on
// Linux file systems (and links on Windows in developer mode).
TEST(ListFolder, LinksByTargetBadNamesReplacedClutterExactCase) {
  test::TempDir dir;
  fs::create_directories(dir / "Data");
  if (!test::make_symlink("Data", dir / "link-to-folder", true)) {
    GTEST_SKIP() << "this system makes no symbolic links";
  }
  ASSERT_TRUE(test::make_symlink("missing", dir / "dangling"));
  if (platform::file_name_rules().ignores_case) GTEST_SKIP() << "names ignore case here";
  for (const char* name : {"Thumbs.db", "thumbs.db"}) write_file(dir / name, "x");
  write_file(dir / "bad\xFFname", "x");
  EXPECT_EQ(names(list_folder(dir.path())),
            (std::vector<std::string>{"Data/", "bad\xEF\xBF\xBDname", "dangling", "link-to-folder/",
                                      "thumbs.db"}));
}

TEST(ListFolder, UnreadableFolderListsAsEmpty) {
  test::TempDir dir;
  EXPECT_TRUE(list_folder(dir / "missing").empty());
  write_file(dir / "file", "x");
  EXPECT_TRUE(list_folder(dir / "file").empty());
}

TEST(FolderSize, SumsFiles) {
  test::TempDir dir;
  fs::create_directories(dir / "game/data/empty");
  write_file(dir / "game/a.bin", std::string(1000, 'a'));
  write_file(dir / "game/data/b.bin", std::string(24, 'b'));
  EXPECT_EQ(platform::folder_size(dir / "game"), 1000u + 24u);
  EXPECT_EQ(platform::folder_size(dir / "game/a.bin"), 1000u);
  // Only a path that cannot be looked at itself fails.
  EXPECT_EQ(platform::folder_size(dir / "missing").error(),
            platform::os_error_text(test::os_codes().missing_file));
}

TEST(FolderSize, CountsLinksByTheirOwnLength) {
  test::TempDir dir;
  fs::create_directories(dir / "game");
  write_file(dir / "game/a.bin", std::string(1000, 'a'));
  // A link is measured as itself: following it could count a whole disk.
  if (!test::make_symlink("/usr", dir / "game/usr-link", true)) {
    GTEST_SKIP() << "this system makes no symbolic links";
  }
  EXPECT_EQ(platform::folder_size(dir / "game"), 1000u + 4u);
}

}  // namespace
}  // namespace wexen::install
