// The self-update on Windows under Wine: real MSI packages made by wixl, a
// stand-in installer with a version resource, the real msiexec.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "support/environment.h"
#include "support/host_program.h"
#include "support/update/recording_doubles.h"
#include "support/update/test_msi.h"
#include "support/wait.h"
#include "update/update_check.h"
#include "update/update_install.h"
#include "update_fixture.h"

namespace wexen::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stand-in installer built beside this test (its version resource says
// 0.2.0; it records its arguments and waits for a "go" file).
fs::path stand_in_program() {
  return fs::path(WEXEN_BINARY_DIR) / "tests/integration/update/installer_stand_in.exe";
}

std::string system_root() {
  const char* root = std::getenv("SYSTEMROOT");
  return root ? root : "C:\\windows";
}

// An open for writing, or for deleting, of a file: the system's code.
DWORD open_error(const fs::path& file, DWORD access) {
  HANDLE handle =
      CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(handle);
  return ERROR_SUCCESS;
}

// Runs the system's msiexec with `arguments` and waits for it; its exit
// code, or -1 when it could not start.
long run_msiexec(const std::vector<std::wstring>& arguments) {
  std::wstring line = L"msiexec.exe";
  for (const std::wstring& argument : arguments) line += L" \"" + argument + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, 120000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(code);
}

// The arguments the stand-in wrote, one a line in UTF-16.
std::vector<std::wstring> recorded_arguments(const fs::path& file) {
  const std::string bytes = test::read_file(file);
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  std::vector<std::wstring> lines;
  for (std::size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The updater's temporary folder is the test's own, so that the installer's
// private folder can be found and nothing is left elsewhere.
class WindowsUpdate : public UpdateServerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::host_programs_available()) << "needs the host's wixl, minisign and Python";
    fs::create_directories(tmp_);
    for (const char* name : {"TMP", "TEMP"}) {
      if (const char* old = std::getenv(name)) saved_[name] = old;
      test::set_env(name, platform::utf8_from_path(tmp_));
    }
    saved_root_ = system_root();
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) test::set_env(name, value);
    test::set_env("SYSTEMROOT", saved_root_);
  }

  Status install(InstallerRunner& runner) {
    return install_app_update(pending_, settings_, http_, runner, recording_exit_hooks());
  }

  // The one installer file the install left in its private folder.
  fs::path left_installer(const std::string& extension) {
    for (const auto& entry : fs::recursive_directory_iterator(tmp_)) {
      if (entry.path().extension() == extension) return entry.path();
    }
    return {};
  }

  fs::path tmp_ = dir_ / "tmp";
  std::map<std::string, std::string> saved_;
  std::string saved_root_;
  test::RecordingInstallerRunner recorder_;
};

struct KindCase {
  std::string name;
  std::function<std::string(const fs::path& folder)> installer;  // announced as 0.2.0
  std::string program;                                           // "" for the installer itself
  std::vector<std::string> switches;                             // after /i <file> for msiexec
  std::string error;                                             // empty when it starts
};

void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.name;
}

class WindowsInstaller : public WindowsUpdate, public testing::WithParamInterface<KindCase> {};

// A Windows installer is started on its own, never waited for, and the
// launcher ends; one that carries another version than the announced one
// is refused and nothing runs.
TEST_P(WindowsInstaller, StartsOnlyTheAnnouncedVersion) {
  const KindCase& c = GetParam();
  const std::string installer = c.installer(dir_ / "made");
  ASSERT_FALSE(installer.empty()) << "the test installer could not be made";
  serve_installer(installer);
  serve_manifest(newer_release(installer));

  auto installed = install(recorder_);
  const auto starts = recorder_.starts();
  if (!c.error.empty()) {
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error(), c.error);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(calls_.empty());
    return;
  }
  ASSERT_TRUE(installed.has_value()) << installed.error();
  ASSERT_EQ(starts.size(), 1u);
  const auto& start = starts[0];
  EXPECT_FALSE(start.waited);
  if (installer.starts_with("PK")) {
    // The package unpacked from the archive.
    EXPECT_TRUE(start.file_bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    EXPECT_TRUE(start.file_path.ends_with(".msi"));
  } else {
    EXPECT_EQ(start.file_bytes, installer);
  }
  std::vector<std::string> arguments = c.switches;
  if (c.program.empty()) {
    EXPECT_EQ(start.command.program, start.file_path);
  } else {
    EXPECT_EQ(start.command.program, system_root() + c.program);
    arguments.insert(arguments.begin(), {"/i", start.file_path});
  }
  EXPECT_EQ(start.command.arguments, arguments);
  EXPECT_EQ(calls_, (std::vector<std::string>{"exit", "restart"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsInstaller,
    testing::Values(
        KindCase{"MsiOfTheAnnouncedVersion",
                 [](const fs::path& folder) { return test::build_test_msi(folder, "0.2.0"); },
                 "\\System32\\msiexec.exe",
                 {"/passive", "/promptrestart"},
                 ""},
        KindCase{"MsiInAZipArchive",
                 [](const fs::path& folder) {
                   const std::string msi = test::build_test_msi(folder, "0.2.0");
                   test::write_file(folder / "setup.msi", msi);
                   const fs::path archive = folder / "update.zip";
                   if (msi.empty() ||
                       test::run_program({"zip", "-q", "-j", test::host_path(archive),
                                          test::host_path(folder / "setup.msi")}) != 0) {
                     return std::string();
                   }
                   return test::read_file(archive);
                 },
                 "\\System32\\msiexec.exe",
                 {"/passive", "/promptrestart"},
                 ""},
        KindCase{"OlderMsiUnderANewerNumber",
                 [](const fs::path& folder) { return test::build_test_msi(folder, "0.1.0"); },
                 "",
                 {},
                 "The update package is version 0.1.0, not the announced 0.2.0; it was not "
                 "installed"},
        KindCase{"ExeOfTheAnnouncedVersion",
                 [](const fs::path&) { return test::read_file(stand_in_program()); },
                 "",
                 {"/P", "/UPDATE"},
                 ""},
        KindCase{"ExeWithoutVersion",
                 [](const fs::path&) {
                   wchar_t own[MAX_PATH];
                   GetModuleFileNameW(nullptr, own, MAX_PATH);
                   return test::read_file(own);
                 },
                 "",
                 {},
                 "The update package is version (none), not the announced 0.2.0; it was not "
                 "installed"}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// From its check until the installer has it, the package can be neither
// written, nor deleted, nor renamed by any program.
TEST_F(WindowsUpdate, PackageIsHeldWhileItIsStarted) {
  const std::string msi = test::build_test_msi(dir_ / "made", "0.2.0");
  ASSERT_FALSE(msi.empty());
  std::vector<DWORD> errors;
  recorder_.during_run = [&](const std::string& file) {
    const fs::path path = platform::path_from_utf8(file);
    errors.push_back(open_error(path, GENERIC_WRITE));
    errors.push_back(open_error(path, DELETE));
    errors.push_back(MoveFileExW(path.c_str(), (path.native() + L".moved").c_str(), 0)
                         ? ERROR_SUCCESS
                         : GetLastError());
  };
  serve_installer(msi);
  serve_manifest(newer_release(msi));
  auto installed = install(recorder_);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(errors, (std::vector<DWORD>{ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION,
                                        ERROR_SHARING_VIOLATION}));
  EXPECT_EQ(recorder_.starts().at(0).file_bytes, msi);
}

// msiexec gets the hold itself: after the launcher's part has ended, the
// package stays unchangeable for as long as msiexec runs (here a stand-in
// found under SYSTEMROOT, which waits for the test).
TEST_F(WindowsUpdate, MsiexecKeepsThePackageHeldAfterTheLauncherHasEnded) {
  const fs::path root = dir_ / "root";
  fs::create_directories(root / "System32");
  fs::copy_file(stand_in_program(), root / "System32" / "msiexec.exe");
  test::set_env("SYSTEMROOT", platform::utf8_from_path(root));
  const std::string msi = test::build_test_msi(dir_ / "made", "0.2.0");
  ASSERT_FALSE(msi.empty());
  serve_installer(msi);
  serve_manifest(newer_release(msi));

  ChildInstallerRunner runner;
  auto installed = install(runner);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(calls_, (std::vector<std::string>{"exit", "restart"}));
  const fs::path started = root / "System32" / "started.txt";
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(started); }, 60s));
  const fs::path package = left_installer(".msi");
  ASSERT_FALSE(package.empty());
  const std::vector<std::wstring> arguments = recorded_arguments(started);
  ASSERT_EQ(arguments.size(), 4u);
  EXPECT_EQ(arguments[0], L"/i");
  EXPECT_TRUE(fs::equivalent(fs::path(arguments[1]), package));
  EXPECT_EQ(arguments[2], L"/passive");
  EXPECT_EQ(arguments[3], L"/promptrestart");

  EXPECT_EQ(open_error(package, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  test::write_file(root / "System32" / "go", "");
  EXPECT_TRUE(
      test::wait_until([&] { return open_error(package, GENERIC_WRITE) == ERROR_SUCCESS; }, 60s));
}

// The whole update through Wine's real msiexec: the signed 0.2.0 package is
// checked, msiexec is started and the launcher ends; once msiexec has
// finished, 0.2.0 is what is installed. The test removes it again.
TEST_F(WindowsUpdate, RealMsiexecInstallsTheAnnouncedVersion) {
  const std::string msi = test::build_test_msi(dir_ / "made", "0.2.0");
  ASSERT_FALSE(msi.empty());
  serve_installer(msi);
  serve_manifest(newer_release(msi));
  const char* program_files = std::getenv("ProgramFiles(x86)");
  const fs::path version_file =
      fs::path(program_files ? program_files : "C:\\Program Files (x86)") / test::kTestMsiFolder /
      test::kTestMsiVersionFile;
  // An earlier run that ended before its clean-up may have left one.
  std::error_code ignored;
  fs::remove(version_file, ignored);

  ChildInstallerRunner runner;
  auto installed = install(runner);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(calls_, (std::vector<std::string>{"exit", "restart"}));
  const fs::path package = left_installer(".msi");
  ASSERT_FALSE(package.empty());
  // Removed again however the checks below end; while the first msiexec
  // still runs, a second one answers "another installation is in progress".
  struct Uninstall {
    fs::path package;
    ~Uninstall() {
      test::wait_until([&] { return run_msiexec({L"/x", package.native(), L"/qn"}) == 0; }, 120s);
    }
  } uninstall{package};
  EXPECT_TRUE(test::wait_until(
      [&] { return fs::exists(version_file) && test::read_file(version_file) == "0.2.0"; }, 120s))
      << version_file;
}

}  // namespace
}  // namespace wexen::update
