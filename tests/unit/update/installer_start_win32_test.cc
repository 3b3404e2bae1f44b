#include <gtest/gtest.h>

// windows.h before every other Windows header.
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/os_error.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "update/installer_file.h"
#include "update/installer_starter.h"

namespace wexen::update {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(InstallerFileWindows, EachInstallerGoesIntoAFolderOfItsOwn) {
  test::TempDir root;
  auto first = write_installer_file(root.path(), "setup.msi", as_bytes("first"));
  auto second = write_installer_file(root.path(), "setup.msi", as_bytes("second"));
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(first->parent_path().parent_path(), root.path());
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(first->filename(), "setup.msi");
  EXPECT_EQ(test::read_file(*first), "first");
  EXPECT_EQ(test::read_file(*second), "second");

  EXPECT_EQ(write_installer_file(root / "missing", "setup.msi", as_bytes("x")).error(),
            platform::os_error_text(ERROR_PATH_NOT_FOUND));
}

// The shell's "open" starts a real program with the arguments as one
// command line; the command interpreter here writes them to a file.
TEST(InstallerStarterWindows, StartsThroughTheShellWithTheArgumentsQuoted) {
  test::TempDir dir;
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const fs::path cmd = fs::path(system) / "cmd.exe";
  const fs::path out = dir / "started with space.txt";
  DetachedInstallerStarter starter;
  const Status started =
      starter.start({cmd.string(), {"/c", "echo", "/passive", ">", out.string()}});
  ASSERT_TRUE(started.has_value()) << started.error();
  ASSERT_TRUE(test::wait_until([&] { return test::read_file(out).starts_with("/passive"); }));
}

TEST(InstallerStarterWindows, MissingProgramGivesTheSystemText) {
  test::TempDir dir;
  DetachedInstallerStarter starter;
  EXPECT_EQ(starter.start({(dir / "setup.exe").string(), {"/P", "/UPDATE"}}),
            fail(platform::os_error_text(ERROR_FILE_NOT_FOUND)));
}

}  // namespace
}  // namespace wexen::update
