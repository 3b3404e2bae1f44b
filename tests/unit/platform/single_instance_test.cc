#include "platform/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::platform {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// A key of this test process alone, so that parallel tests never meet.
std::string own_app_id() {
  return "example.wexen.test" + std::to_string(getpid());
}

// Sets XDG_RUNTIME_DIR (or unsets it) for the test, then restores it.
class RuntimeDirSetting {
 public:
  explicit RuntimeDirSetting(const std::optional<fs::path>& folder) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    if (folder) {
      setenv("XDG_RUNTIME_DIR", folder->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  ~RuntimeDirSetting() {
    if (old_) {
      setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

// Another local account that binds this user's abstract key name first and
// keeps it until the object goes: a child that becomes `nobody`.
class ForeignHolder {
 public:
  explicit ForeignHolder(const std::string& app_id) {
    int ready[2];
    int done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = app_id + ".instance." + std::to_string(getuid());
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(2);
      if (listen(fd, 8) != 0) _exit(3);
      const char bound = 'b';
      if (write(ready[1], &bound, 1) != 1) _exit(4);
      char ignored;
      while (read(done[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char bound = 0;
    bound_ = read(ready[0], &bound, 1) == 1;
    close(ready[0]);
  }
  ~ForeignHolder() {
    if (done_ >= 0) close(done_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool bound() const { return bound_; }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool bound_ = false;
};

// Hand-overs received by the first instance.
struct Received {
  std::mutex mutex;
  std::vector<Handover> handovers;

  HandoverHandler handler() {
    return [this](Handover handover) {
      std::lock_guard lock(mutex);
      handovers.push_back(std::move(handover));
    };
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return handovers.size();
  }
};

enum class Folder { none, private_runtime };

void PrintTo(Folder folder, std::ostream* out) {
  *out << (folder == Folder::none ? "NoRuntimeFolder" : "PrivateRuntimeFolder");
}

class SingleInstance : public testing::TestWithParam<Folder> {
 protected:
  void SetUp() override {
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
  }

  std::optional<fs::path> folder() const {
    return GetParam() == Folder::private_runtime ? std::optional(runtime_) : std::nullopt;
  }

  test::TempDir dir_;
  fs::path runtime_ = dir_ / "runtime";
  const std::string app_id_ = own_app_id();
  Received received_;
};

TEST_P(SingleInstance, AnotherAccountHoldingTheNameDoesNotStopTheStart) {
  if (geteuid() != 0) GTEST_SKIP() << "playing another account needs root";
  ForeignHolder squatter(app_id_);
  ASSERT_TRUE(squatter.bound());
  RuntimeDirSetting setting(folder());

  auto guard = claim_single_instance(app_id_, {{"first"}, "/"}, received_.handler());
  ASSERT_NE(guard, nullptr) << "the start gave way to another account's socket";
}

TEST_P(SingleInstance, SecondStartHandsOverAndTheReleasedKeyIsFreeAgain) {
  RuntimeDirSetting setting(folder());
  auto first = claim_single_instance(app_id_, {{"first"}, "/"}, received_.handler());
  ASSERT_NE(first, nullptr);

  Received unused;
  auto second = claim_single_instance(app_id_, {{"--second", "x y"}, "/work"}, unused.handler());
  EXPECT_EQ(second, nullptr);
  ASSERT_TRUE(test::wait_until([&] { return received_.count() == 1; }));
  EXPECT_EQ(received_.handovers[0].args, (std::vector<std::string>{"--second", "x y"}));
  EXPECT_EQ(received_.handovers[0].cwd, "/work");

  // The updated launcher, started after the release, is the first instance.
  first->release();
  auto after = claim_single_instance(app_id_, {{}, "/"}, unused.handler());
  EXPECT_NE(after, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, SingleInstance,
                         testing::Values(Folder::none, Folder::private_runtime),
                         [](const testing::TestParamInfo<Folder>& info) {
                           return info.param == Folder::none ? "NoRuntimeFolder"
                                                             : "PrivateRuntimeFolder";
                         });

// A runtime folder that others could write to, or a link, is not used: the
// key goes to the abstract name and nothing is created in that folder.
TEST(SingleInstanceFolder, UntrustedRuntimeFoldersAreNotUsed) {
  test::TempDir dir;
  const fs::path open_folder = dir / "open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::all, fs::perm_options::replace);
  const fs::path private_folder = dir / "private";
  fs::create_directory(private_folder);
  fs::permissions(private_folder, fs::perms::owner_all, fs::perm_options::replace);
  const fs::path link = dir / "link";
  fs::create_directory_symlink(private_folder, link);

  for (const fs::path& folder : {open_folder, link, fs::path("relative")}) {
    RuntimeDirSetting setting(folder);
    Received received;
    auto guard = claim_single_instance(own_app_id(), {{}, "/"}, received.handler());
    ASSERT_NE(guard, nullptr) << folder;
    EXPECT_TRUE(fs::is_empty(open_folder)) << folder;
    EXPECT_TRUE(fs::is_empty(private_folder)) << folder;
  }
}

}  // namespace
}  // namespace wexen::platform
