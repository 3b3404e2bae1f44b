#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "install/verify_extract.h"
#include "platform/file_tree.h"
#include "platform/os_error.h"
#include "support/install/archive_builder.h"
#include "support/temp_dir.h"
#include "url/url.h"

namespace wexen::install {
namespace {

namespace fs = std::filesystem;

// Runs `work` on a thread of its own that lacks the capabilities letting
// root read any folder (capabilities belong to a thread, and the threads it
// starts inherit them), so that a folder without permissions cannot be read
// there, as for a player. Returns false, without running `work`, when such
// a folder stays readable all the same.
bool run_as_a_player(const fs::path& scratch, const std::function<void()>& work) {
  bool ran = false;
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) == 0) {
      data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      (void)::syscall(SYS_capset, &header, data);
    }
    const fs::path probe = scratch / "probe";
    fs::create_directories(probe);
    ::chmod(probe.c_str(), 0);
    // Opened rather than asked with access(), which judges by the real user.
    const int fd = ::open(probe.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool unreadable = fd < 0;
    if (fd >= 0) ::close(fd);
    ::chmod(probe.c_str(), 0755);
    if (!unreadable) return;
    work();
    ran = true;
  }).join();
  return ran;
}

void write(const fs::path& file, const std::string& data) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << data;
}

// A folder the player cannot read counts as nothing in a measurement, while
// removing it still fails with the system's reason.
TEST(UnmeasurableItem, CountsAsNothingYetStillStopsRemoval) {
  const test::TempDir dir;
  write(dir / "game" / "a.bin", std::string(1000, 'a'));
  write(dir / "game" / "locked" / "b.bin", std::string(24, 'b'));
  write(dir / "game" / "z" / "c.bin", std::string(7, 'c'));
  ::chmod((dir / "game" / "locked").c_str(), 0);
  Result<std::uint64_t> size;
  Status removed;
  const bool ran = run_as_a_player(dir.path(), [&] {
    size = platform::folder_size(dir / "game");
    removed = platform::remove_tree(dir / "game");
  });
  ::chmod((dir / "game" / "locked").c_str(), 0755);
  if (!ran) GTEST_SKIP() << "a folder without permissions stays readable here";
  EXPECT_EQ(size, 1000u + 7u);
  EXPECT_EQ(removed, fail(platform::os_error_text(EACCES)));
}

// An item of the unpacked game that cannot be measured does not cost the
// player the finished install: it counts as 0 bytes.
TEST(UnmeasurableItem, InstallGoesThroughWithTheItemCountedAsNothing) {
  const test::TempDir dir;
  const fs::path download = dir / "download.zip";
  test::install::zip_entries(download, {{"game.exe", "MZ"},
                                        {"saves/locked/slot.dat", std::string(5000, 's')},
                                        {"readme.txt", "read me"}});
  const InstallRequest request{.game_id = *library::GameId::make("space-game"),
                               .slug = "space-game",
                               .title = "Space Game",
                               .version = *library::Version::make("1.0"),
                               .url = *url::parse("https://cdn.wexen.example/game.zip")};
  const fs::path staging = dir / "games" / "space-game" / ".staging";
  // Once everything is unpacked, before the measurement, a folder of the
  // game becomes unreadable.
  const ProgressReporter report = [&](InstallPhase phase, std::uint64_t received,
                                      std::uint64_t total) {
    if (phase == InstallPhase::extracting && total > 0 && received == total) {
      ::chmod((staging / "saves" / "locked").c_str(), 0);
    }
  };
  Cancellable<library::InstalledGame> result = fail("not run");
  const bool ran = run_as_a_player(dir.path(), [&] {
    result = verify_and_extract(dir.path(), request, download, "",
                                std::make_shared<std::atomic<bool>>(false), report);
  });
  const fs::path locked = dir / "games" / "space-game" / "1.0" / "saves" / "locked";
  ::chmod(locked.c_str(), 0755);
  if (!ran) GTEST_SKIP() << "a folder without permissions stays readable here";
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->size_on_disk, 2u + 7u);
  EXPECT_EQ(result->launch, "game.exe");
  EXPECT_TRUE(fs::exists(locked / "slot.dat"));
}

}  // namespace
}  // namespace wexen::install
