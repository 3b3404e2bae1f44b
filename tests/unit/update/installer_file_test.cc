#include "update/installer_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"

namespace wexen::update {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(InstallerFile, GoesIntoANewPrivateFolder) {
  test::TempDir root;
  auto first = write_installer_file(root.path(), "setup.deb", as_bytes("first"));
  auto second = write_installer_file(root.path(), "setup.deb", as_bytes("second"));
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(second.has_value()) << second.error();

  EXPECT_EQ(first->parent_path().parent_path(), root.path());
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(first->filename(), "setup.deb");
  EXPECT_EQ(test::read_file(*first), "first");
  EXPECT_EQ(test::read_file(*second), "second");

  struct stat folder {};
  ASSERT_EQ(stat(first->parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  struct stat file {};
  ASSERT_EQ(stat(first->c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0077, 0u);
}

TEST(InstallerFile, MissingTempFolderGivesTheSystemText) {
  test::TempDir root;
  auto file = write_installer_file(root / "missing", "setup.deb", as_bytes("x"));
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace wexen::update
