#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"
#include "support/wait.h"
#include "update/installer_command.h"
#include "update/installer_starter.h"

namespace wexen::update {
namespace {

// A stand-in program first on the search path. It records its arguments and
// where its standard input goes, then renames the record into place so the
// test never reads half of it.
class DetachedStart : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bin_);
    const char* path = std::getenv("PATH");
    search_path_ = bin_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  }

  void add_program(const std::string& name, const std::string& script, mode_t mode = 0755) {
    test::write_file(bin_ / name, script);
    chmod((bin_ / name).c_str(), mode);
  }

  test::TempDir dir_;
  std::filesystem::path bin_ = dir_ / "bin";
  std::filesystem::path record_ = dir_ / "record.txt";
  std::string search_path_;
};

TEST_F(DetachedStart, StartsTheDebianPackageThroughPkexec) {
  add_program("pkexec",
              "#!/bin/sh\n"
              "{ printf '%s\\n' \"$@\"; readlink /proc/self/fd/0; } > \"" +
                  record_.string() +
                  ".tmp\"\n"
                  "mv \"" +
                  record_.string() + ".tmp\" \"" + record_.string() + "\"\n");
  const std::string package = (dir_ / "my update.deb").string();
  DetachedInstallerStarter starter(search_path_);

  auto started =
      starter.start(installer_command(InstallerKind::deb, package, InstallMode::passive, {}));
  ASSERT_TRUE(started.has_value()) << started.error();
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(record_); }));
  EXPECT_EQ(test::read_file(record_), "dpkg\n-i\n" + package + "\n/dev/null\n");
}

TEST_F(DetachedStart, MissingProgramGivesTheSystemText) {
  DetachedInstallerStarter starter(bin_.string());
  auto started = starter.start({"wexen-no-such-installer", {"/x"}});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
}

TEST_F(DetachedStart, ProgramWithoutExecuteRightIsRefused) {
  add_program("pkexec", "#!/bin/sh\nexit 0\n", 0644);
  DetachedInstallerStarter starter(bin_.string());
  auto started = starter.start({"pkexec", {"dpkg", "-i", "x.deb"}});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "Permission denied (os error 13)");
}

TEST_F(DetachedStart, ExecFailureInTheChildIsReported) {
  // Executable but not a program the kernel can run: exec itself fails.
  add_program("broken-installer", std::string("\x7f"
                                              "ELF\x01\x01\x01",
                                              7));
  DetachedInstallerStarter starter(bin_.string());
  auto started = starter.start({"broken-installer", {}});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "Exec format error (os error 8)");
}

}  // namespace
}  // namespace wexen::update
