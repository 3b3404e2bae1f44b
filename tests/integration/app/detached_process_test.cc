#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/detached_process.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::app {
namespace {

using test::read_report;

namespace fs = std::filesystem;

constexpr const char* kLoop = "Too many levels of symbolic links (os error 40)";

void write_script(const fs::path& file, const std::string& body) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n" << body;
  fs::permissions(file, fs::perms::owner_all);
}

// A script that marks that it ran; the test lays one inside the folder it
// checks and one outside, where a swapped-in link would lead.
class LinkSwapTest : public testing::Test {
 protected:
  LinkSwapTest() {
    write_script(inside_ / "bin" / "game", "echo inside > '" + (root_ / "ran").string() + "'\n");
    write_script(root_ / "outside" / "bin" / "game",
                 "echo outside > '" + (root_ / "ran").string() + "'\n");
  }

  // The path as the containment check sees it: resolved, free of links.
  fs::path checked() {
    auto resolved = platform::final_path(inside_ / "bin" / "game");
    EXPECT_TRUE(resolved.has_value());
    return resolved.value_or(fs::path());
  }

  test::TempDir root_;
  fs::path inside_ = root_ / "install";
};

// A folder on the way replaced by a link after the check: the start walks
// the checked path again and refuses the link.
TEST_F(LinkSwapTest, FolderSwappedForALinkAfterTheCheck) {
  const fs::path program = checked();
  fs::rename(inside_ / "bin", root_ / "moved-bin");
  fs::create_directory_symlink(root_ / "outside" / "bin", inside_ / "bin");

  auto started = platform::start_detached_resolved(program);

  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), kLoop);
}

// The install folder itself replaced by a link.
TEST_F(LinkSwapTest, InstallFolderSwappedForALinkAfterTheCheck) {
  const fs::path program = checked();
  fs::rename(inside_, root_ / "moved-install");
  fs::create_directory_symlink(root_ / "outside", inside_);

  auto started = platform::start_detached_resolved(program);

  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), kLoop);
}

// The program replaced by a link: its own name is looked up without
// following it.
TEST_F(LinkSwapTest, ProgramSwappedForALinkAfterTheCheck) {
  const fs::path program = checked();
  fs::remove(program);
  fs::create_symlink(root_ / "outside" / "bin" / "game", program);

  auto started = platform::start_detached_resolved(program);

  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), kLoop);
}

// Unswapped, the checked program starts.
TEST_F(LinkSwapTest, UnchangedPathStarts) {
  ASSERT_TRUE(platform::start_detached_resolved(checked()).has_value());
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(root_ / "ran"); }));
  std::ifstream in(root_ / "ran");
  std::string who;
  in >> who;
  EXPECT_EQ(who, "inside");
}

TEST(DetachedProcess, RefusesAPathThatIsNotAbsolute) {
  auto started = platform::start_detached_resolved("bin/game");
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "Invalid argument (os error 22)");
}

// What the launcher's process carries must not reach the game: a descriptor
// opened without close-on-exec, an ignored signal, a blocked one. The
// environment does reach it.
TEST(DetachedProcess, GameStartsFresh) {
  const test::TempDir root;
  const fs::path report = root / "report";
  write_script(
      root / "game" / "run",
      "r='" + report.string() +
          "'\n"
          "blk=$(grep '^SigBlk:' /proc/$$/status | cut -f2)\n"
          "ign=$(grep '^SigIgn:' /proc/$$/status | cut -f2)\n"
          "if [ -e /proc/$$/fd/77 ]; then fd77=open; else fd77=closed; fi\n"
          "printf '%s\\n' \"blk=$blk\" \"ign=$ign\" \"fd77=$fd77\" \"mark=$WEXEN_TEST_MARK\" "
          "\"zero=$0\" > \"$r.tmp\"\n"
          "mv \"$r.tmp\" \"$r\"\n");
  const int leaked = open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
  ASSERT_GE(leaked, 0);
  ASSERT_EQ(dup2(leaked, 77), 77);
  close(leaked);
  signal(SIGPIPE, SIG_IGN);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  setenv("WEXEN_TEST_MARK", "from the launcher", 1);

  const auto started = platform::start_detached_resolved(root / "game" / "run");

  close(77);
  signal(SIGPIPE, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  unsetenv("WEXEN_TEST_MARK");
  ASSERT_TRUE(started.has_value()) << started.error();
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(report); }));
  auto values = read_report(report);
  EXPECT_EQ(values["blk"], "0000000000000000");
  // The shell may ignore signals of its own accord, but not SIGPIPE.
  const unsigned long long ignored = std::stoull(values["ign"], nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << values["ign"];
  EXPECT_EQ(values["fd77"], "closed");
  EXPECT_EQ(values["mark"], "from the launcher");
  // A script finds the files beside it through its own path.
  EXPECT_EQ(values["zero"], "./run");
}

}  // namespace
}  // namespace wexen::app
