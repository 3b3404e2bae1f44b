#include "update/installer_command.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

namespace wexen::update {
namespace {

struct CommandCase {
  std::string name;
  InstallerKind kind;
  InstallMode mode;
  std::optional<std::string> system_root;
  InstallerCommand expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name;
}

class InstallerCommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(InstallerCommandLine, IsBuiltAsValues) {
  const CommandCase& c = GetParam();
  EXPECT_EQ(installer_command(c.kind, "/tmp/wexen update/setup file", c.mode, c.system_root),
            c.expected);
}

const std::string kFile = "/tmp/wexen update/setup file";

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerCommandLine,
    testing::Values(CommandCase{"MsiPassive",
                                InstallerKind::msi,
                                InstallMode::passive,
                                "C:\\Windows",
                                {"C:\\Windows\\System32\\msiexec.exe",
                                 {"/i", kFile, "/passive", "/promptrestart"}}},
                    CommandCase{"MsiWithoutSystemRoot",
                                InstallerKind::msi,
                                InstallMode::passive,
                                std::nullopt,
                                {"msiexec.exe", {"/i", kFile, "/passive", "/promptrestart"}}},
                    CommandCase{"MsiBasicUi",
                                InstallerKind::msi,
                                InstallMode::basic_ui,
                                "D:\\Win",
                                {"D:\\Win\\System32\\msiexec.exe",
                                 {"/i", kFile, "/qb+", "/promptrestart"}}},
                    CommandCase{"MsiQuiet",
                                InstallerKind::msi,
                                InstallMode::quiet,
                                std::nullopt,
                                {"msiexec.exe", {"/i", kFile, "/quiet", "/promptrestart"}}},
                    CommandCase{"ExePassive",
                                InstallerKind::exe,
                                InstallMode::passive,
                                "C:\\Windows",
                                {kFile, {"/P", "/UPDATE"}}},
                    CommandCase{"ExeQuiet",
                                InstallerKind::exe,
                                InstallMode::quiet,
                                std::nullopt,
                                {kFile, {"/S", "/UPDATE"}}},
                    CommandCase{"ExeBasicUi",
                                InstallerKind::exe,
                                InstallMode::basic_ui,
                                std::nullopt,
                                {kFile, {"/UPDATE"}}},
                    CommandCase{"DebianPackage",
                                InstallerKind::deb,
                                InstallMode::passive,
                                "C:\\Windows",
                                {"pkexec", {"dpkg", "-i", kFile}}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

}  // namespace
}  // namespace wexen::update
