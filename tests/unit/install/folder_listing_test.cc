#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/list_folder.h"
#include "platform/file_tree.h"
#include "support/install/archive_builder.h"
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
  for (const char* name : {"b.exe", "A.EXE", "a.txt", ".DS_Store", "Thumbs.db", "thumbs.db"}) {
    write_file(dir / name, "x");
  }
  fs::create_directories(dir / "__MACOSX");
  fs::create_directories(dir / "Data");
  fs::create_symlink("Data", dir / "link-to-folder");
  fs::create_symlink("missing", dir / "dangling");
  write_file(dir / "bad\xFFname", "x");
  EXPECT_EQ(names(list_folder(dir.path())),
            (std::vector<std::string>{"A.EXE", "Data/", "a.txt", "b.exe", "bad\xEF\xBF\xBDname",
                                      "dangling", "link-to-folder/", "thumbs.db"}));
  EXPECT_EQ(list_folder(dir.path()).front().path, dir / "A.EXE");
}

TEST(ListFolder, UnreadableFolderListsAsEmpty) {
  test::TempDir dir;
  EXPECT_TRUE(list_folder(dir / "missing").empty());
  write_file(dir / "file", "x");
  EXPECT_TRUE(list_folder(dir / "file").empty());
}

TEST(FolderSize, SumsFilesAndCountsLinksByTheirOwnLength) {
  test::TempDir dir;
  fs::create_directories(dir / "game/data/empty");
  write_file(dir / "game/a.bin", std::string(1000, 'a'));
  write_file(dir / "game/data/b.bin", std::string(24, 'b'));
  // A link is measured as itself: following it could count a whole disk.
  fs::create_symlink("/usr", dir / "game/usr-link");
  EXPECT_EQ(platform::folder_size(dir / "game"), 1000u + 24u + 4u);
  EXPECT_EQ(platform::folder_size(dir / "game/a.bin"), 1000u);
  // Nothing unreadable counts as nothing: the figure would be too small.
  EXPECT_EQ(platform::folder_size(dir / "missing").error(),
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace wexen::install
