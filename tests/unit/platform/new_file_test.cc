#include "platform/new_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"

namespace wexen::platform {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes `bytes` into a new private folder under `root` as `name`.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& root,
                                             const std::string& name, std::string_view bytes) {
  auto folder = make_private_folder(root, "wexen-update-");
  if (!folder) return fail(folder.error());
  auto writer = NewFileWriter::create(*folder / name);
  if (!writer) return fail(writer.error());
  // In two pieces, as a download arrives.
  if (auto written = writer->write(as_bytes(bytes.substr(0, 2))); !written) {
    return fail(written.error());
  }
  if (auto written = writer->write(as_bytes(bytes.substr(2))); !written) {
    return fail(written.error());
  }
  if (auto closed = writer->close(); !closed) return fail(closed.error());
  return *folder / name;
}

TEST(NewFile, GoesIntoANewPrivateFolder) {
  test::TempDir root;
  auto first = write_new_file(root.path(), "setup.deb", "first");
  auto second = write_new_file(root.path(), "setup.deb", "second");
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

TEST(NewFile, MissingTempFolderGivesTheSystemText) {
  test::TempDir root;
  auto file = write_new_file(root / "missing", "setup.deb", "x");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error(), "No such file or directory (os error 2)");
}

// A file or link already standing at the name is never written through.
TEST(NewFile, ExistingFileOrLinkIsNotWrittenThrough) {
  test::TempDir root;
  test::write_file(root / "target", "keep");
  std::filesystem::create_symlink(root / "target", root / "link");
  for (const char* name : {"target", "link"}) {
    auto writer = NewFileWriter::create(root / name);
    ASSERT_FALSE(writer.has_value()) << name;
    EXPECT_EQ(writer.error(), "File exists (os error 17)") << name;
  }
  EXPECT_EQ(test::read_file(root / "target"), "keep");
}

}  // namespace
}  // namespace wexen::platform
