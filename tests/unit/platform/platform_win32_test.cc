#include <gtest/gtest.h>

// windows.h before every other Windows header.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/create_folders.h"
#include "platform/detached_process.h"
#include "platform/folders.h"
#include "platform/new_file.h"
#include "platform/os_error.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::platform {
namespace {

namespace fs = std::filesystem;

// The folder an environment variable names, as Windows sets it for the user.
fs::path folder_from_env(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? fs::path(value) : fs::path();
}

TEST(OsErrorText, SystemMessageThenCode) {
  for (const int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}) {
    const std::string message = os_error_message(code);
    ASSERT_FALSE(message.empty());
    // The system's text ends in a line break; the message must not.
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_EQ(os_error_text(code), message + " (os error " + std::to_string(code) + ")");
  }
  EXPECT_EQ(os_error_text(std::error_code(ERROR_ACCESS_DENIED, std::system_category())),
            os_error_text(ERROR_ACCESS_DENIED));
  // The C runtime's numbers (std::filesystem's) read as the Windows error.
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::no_such_file_or_directory)),
            os_error_text(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::permission_denied)),
            os_error_text(ERROR_ACCESS_DENIED));
}

TEST(AppDataDir, RoamingFolderThenApplicationIdentifier) {
  const auto dir = app_data_dir("example.wexen.store");
  ASSERT_TRUE(dir.has_value()) << dir.error();
  EXPECT_EQ(*dir, folder_from_env(L"APPDATA") / "example.wexen.store");
  const auto config = app_config_dir("example.wexen.store");
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(*config, *dir);
}

TEST(TempDir, IsTheUsersTemporaryFolderWithoutTrailingSeparator) {
  const fs::path temp = temp_dir();
  EXPECT_EQ(fs::weakly_canonical(temp), fs::weakly_canonical(folder_from_env(L"TEMP")));
  EXPECT_NE(temp.native().back(), L'\\');
}

TEST(PathText, Utf8AtTheBoundaryUtf16Inside) {
  const std::string name = "J\xC3\xA9r\xC3\xB4me \xE6\xB8\xB8\xE6\x88\x8F \xF0\x9F\x8E\xAE";
  const fs::path path = path_from_utf8(name);
  EXPECT_EQ(path.native(), L"J\u00e9r\u00f4me \u6e38\u620f \U0001F3AE");
  EXPECT_EQ(utf8_from_path(path), name);
  test::TempDir dir;
  std::ofstream(dir / path) << "x";
  EXPECT_TRUE(fs::exists(dir.path() / path));
}

TEST(CreateFolders, MakesParentsAcceptsExistingRefusesAFile) {
  test::TempDir dir;
  EXPECT_TRUE(create_folders(dir / "a" / "b" / "c").has_value());
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  EXPECT_TRUE(create_folders(dir / "a" / "b").has_value());
  std::ofstream(dir / "file") << "x";
  EXPECT_EQ(create_folders(dir / "file"), fail(os_error_text(ERROR_ALREADY_EXISTS)));
}

TEST(FinalPath, ResolvesToTheAbsoluteDrivePath) {
  test::TempDir dir;
  fs::create_directories(dir / "Game" / "bin");
  const auto resolved = final_path(dir / "Game" / "bin" / ".." / "." / "bin");
  ASSERT_TRUE(resolved.has_value()) << resolved.error();
  EXPECT_EQ(*resolved, fs::weakly_canonical(dir / "Game" / "bin"));
  EXPECT_FALSE(resolved->native().starts_with(L"\\\\?\\"));
  EXPECT_EQ(final_path(dir / "missing").error(), os_error_text(ERROR_FILE_NOT_FOUND));
}

TEST(StartDetached, StartsARealProgramAndRefusesWhatCannotRun) {
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  // The command interpreter with no console and no input ends at once.
  EXPECT_TRUE(start_detached_resolved(fs::path(system) / "cmd.exe").has_value());

  test::TempDir dir;
  EXPECT_EQ(start_detached_resolved(dir / "missing.exe"),
            fail(os_error_text(ERROR_FILE_NOT_FOUND)));
  EXPECT_EQ(start_detached_resolved(fs::path("relative.exe")),
            fail(os_error_text(ERROR_INVALID_PARAMETER)));
  fs::create_directories(dir / "folder.exe");
  EXPECT_FALSE(start_detached_resolved(dir / "folder.exe").has_value());
}

fs::path system_program(const wchar_t* name) {
  wchar_t system[MAX_PATH];
  return GetSystemDirectoryW(system, MAX_PATH) > 0 ? fs::path(system) / name : fs::path(name);
}

TEST(RunProgram, WaitsAndCollectsTheOutputWithinTheLimit) {
  const std::string cmd = utf8_from_path(system_program(L"cmd.exe"));
  auto run = run_program({cmd, {"/c", "echo installed& exit 3"}, std::nullopt}, 1024);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->end, (ProgramEnd{3, 0}));
  EXPECT_EQ(run->output, "installed\r\n");

  auto limited = run_program({cmd, {"/c", "echo installed"}, std::nullopt}, 4);
  ASSERT_TRUE(limited.has_value()) << limited.error();
  EXPECT_TRUE(limited->end.succeeded());
  EXPECT_EQ(limited->output, "inst");
}

TEST(RunProgram, FindsBareNamesOnTheGivenSearchPathOnly) {
  const std::string system_folder = utf8_from_path(system_program(L"cmd.exe").parent_path());
  auto found = run_program({"cmd", {"/c", "exit 0"}, system_folder}, 16);
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_TRUE(found->end.succeeded());
  test::TempDir empty;
  EXPECT_EQ(run_program({"cmd", {"/c", "exit 0"}, utf8_from_path(empty.path())}, 16),
            fail(os_error_text(ERROR_FILE_NOT_FOUND)));
  EXPECT_EQ(start_program_detached({utf8_from_path(empty / "missing.exe"), {}, std::nullopt}),
            fail(os_error_text(ERROR_FILE_NOT_FOUND)));
  EXPECT_TRUE(start_program_detached(
                  {utf8_from_path(system_program(L"cmd.exe")), {"/c", "exit 0"}, std::nullopt})
                  .has_value());
}

TEST(OwnProgramPath, IsThisTestProgram) {
  const auto path = own_program_path();
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(path->extension(), ".exe");
  EXPECT_TRUE(fs::is_regular_file(*path));
}

TEST(NewFiles, PrivateFoldersAreFreshAndFilesNeverReplaceAName) {
  test::TempDir root;
  const auto first = make_private_folder(root.path(), "wexen-update-");
  const auto second = make_private_folder(root.path(), "wexen-update-");
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->parent_path(), root.path());
  EXPECT_TRUE(utf8_from_path(first->filename()).starts_with("wexen-update-"));

  auto writer = NewFileWriter::create(*first / "setup.msi");
  ASSERT_TRUE(writer.has_value()) << writer.error();
  const std::string bytes = "MSI bytes";
  ASSERT_TRUE(writer->write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})
                  .has_value());
  ASSERT_TRUE(writer->close().has_value());
  EXPECT_EQ(test::read_file(*first / "setup.msi"), bytes);
  EXPECT_EQ(NewFileWriter::create(*first / "setup.msi").error(), os_error_text(ERROR_FILE_EXISTS));
  EXPECT_EQ(make_private_folder(root / "missing", "x").error(),
            os_error_text(ERROR_PATH_NOT_FOUND));
}

TEST(SingleInstance, SecondClaimHandsItsArgumentsToTheFirst) {
  const std::string app_id = "test.wexen.instance." + std::to_string(GetCurrentProcessId());
  std::mutex mutex;
  std::vector<Handover> received;
  auto first = claim_single_instance(app_id, {}, [&](Handover handover) {
    const std::lock_guard lock(mutex);
    received.push_back(std::move(handover));
  });
  ASSERT_NE(first, nullptr);

  const Handover second{{"--open", "wexen://game/\xC3\xA9t\xC3\xA9", ""}, "C:\\Games"};
  EXPECT_EQ(claim_single_instance(app_id, second, [](Handover) {}), nullptr);
  ASSERT_TRUE(test::wait_until([&] {
    const std::lock_guard lock(mutex);
    return !received.empty();
  }));
  {
    const std::lock_guard lock(mutex);
    EXPECT_EQ(received.front().args, second.args);
    EXPECT_EQ(received.front().cwd, second.cwd);
  }

  // Once the first instance gives the key up the next start is the first
  // again, even while the guard object still exists.
  first->release();
  auto again = claim_single_instance(app_id, {}, [](Handover) {});
  EXPECT_NE(again, nullptr);
  first.reset();
}

// Counts the hand-overs one guard receives.
struct HandoverCount {
  std::atomic<int> count{0};
  HandoverHandler handler() {
    return [this](Handover) { ++count; };
  }
};

// After giving its key up for an updated launcher that then could not be
// started, the running launcher takes the key back, unless a start in
// between took it: that one is the running instance now.
TEST(SingleInstance, KeyIsTakenBackUnlessAnotherStartHoldsIt) {
  struct Case {
    const char* name;
    bool another_start_between;
  };
  const Case cases[] = {{"nobody started in between", false}, {"another start took the key", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string app_id = "test.wexen.take-back." + std::to_string(GetCurrentProcessId());
    HandoverCount first_count;
    auto first = claim_single_instance(app_id, {}, first_count.handler());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->take_back()) << "a guard that never gave its key up has it";

    first->release();
    HandoverCount between_count;
    std::unique_ptr<InstanceGuard> between;
    if (c.another_start_between) {
      between = claim_single_instance(app_id, {}, between_count.handler());
      ASSERT_NE(between, nullptr);
    }
    EXPECT_EQ(first->take_back(), !c.another_start_between);

    // A later start hands over to whichever holds the key.
    EXPECT_EQ(claim_single_instance(app_id, {{"--later"}, "C:\\"}, [](Handover) {}), nullptr);
    HandoverCount& holder = c.another_start_between ? between_count : first_count;
    EXPECT_TRUE(test::wait_until([&] { return holder.count == 1; }));
    EXPECT_EQ((c.another_start_between ? first_count : between_count).count, 0);
    between.reset();
    first.reset();
  }
}

}  // namespace
}  // namespace wexen::platform
