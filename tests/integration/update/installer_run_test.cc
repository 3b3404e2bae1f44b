#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"
#include "support/wait.h"
#include "update/installer_command.h"
#include "update/installer_runner.h"

namespace wexen::update {
namespace {

// Programs of the test first on the search path, run the way the launcher
// runs an installer.
class InstallerRun : public testing::Test {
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

// pkexec serves only a caller that is still alive: the installer must be a
// child of the launcher itself, which waits for it. The record is complete
// when the call returns, with no waiting by the test.
TEST_F(InstallerRun, RunsAsAChildOfTheLauncherAndWaitsForItsEnd) {
  add_program("pkexec",
              "#!/bin/sh\n"
              "{ printf '%s\\n' \"$@\"; readlink /proc/self/fd/0; echo \"parent $PPID\"; } > \"" +
                  record_.string() + "\"\n");
  const std::string package = (dir_ / "my update.deb").string();
  ChildInstallerRunner runner(search_path_);

  auto end = runner.run(installer_command(InstallerKind::deb, package, InstallMode::passive, {}));
  ASSERT_TRUE(end.has_value()) << end.error();
  EXPECT_EQ(*end, (platform::ProgramEnd{0, 0}));
  EXPECT_EQ(test::read_file(record_),
            "dpkg\n-i\n" + package + "\n/dev/null\nparent " + std::to_string(getpid()) + "\n");
}

struct EndCase {
  std::string name;
  std::string script;
  platform::ProgramEnd end;
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class InstallerEnd : public InstallerRun, public testing::WithParamInterface<EndCase> {};

TEST_P(InstallerEnd, IsReportedAsItEnded) {
  add_program("pkexec", "#!/bin/sh\n" + GetParam().script);
  ChildInstallerRunner runner(search_path_);
  auto end = runner.run({"pkexec", {"dpkg", "-i", "x.deb"}});
  ASSERT_TRUE(end.has_value()) << end.error();
  EXPECT_EQ(*end, GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerEnd,
    testing::Values(EndCase{"Installed", "exit 0\n", {0, 0}},
                    EndCase{"Dismissed", "exit 126\n", {126, 0}},
                    EndCase{"NotAuthorized", "exit 127\n", {127, 0}},
                    // A chatty installer never blocks on a full pipe.
                    EndCase{"LoudAndFailing", "head -c 1000000 /dev/zero\nexit 1\n", {1, 0}},
                    EndCase{"Killed", "kill -9 $$\n", {0, 9}}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(InstallerRun, MissingProgramGivesTheSystemText) {
  ChildInstallerRunner runner(bin_.string());
  auto end = runner.run({"wexen-no-such-installer", {"/x"}});
  ASSERT_FALSE(end.has_value());
  EXPECT_EQ(end.error(), "No such file or directory (os error 2)");
}

TEST_F(InstallerRun, ProgramWithoutExecuteRightIsRefused) {
  add_program("pkexec", "#!/bin/sh\nexit 0\n", 0644);
  ChildInstallerRunner runner(bin_.string());
  auto end = runner.run({"pkexec", {"dpkg", "-i", "x.deb"}});
  ASSERT_FALSE(end.has_value());
  EXPECT_EQ(end.error(), "Permission denied (os error 13)");
}

TEST_F(InstallerRun, ExecFailureInTheChildIsReported) {
  // Executable but not a program the kernel can run: exec itself fails.
  add_program("broken-installer", std::string("\x7f"
                                              "ELF\x01\x01\x01",
                                              7));
  ChildInstallerRunner runner(bin_.string());
  auto end = runner.run({"broken-installer", {}});
  ASSERT_FALSE(end.has_value());
  EXPECT_EQ(end.error(), "Exec format error (os error 8)");
}

}  // namespace
}  // namespace wexen::update
