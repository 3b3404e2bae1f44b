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

// Sets an environment variable (or unsets it) for the test, then restores it.
class EnvSetting {
 public:
  EnvSetting(const char* name, const std::optional<fs::path>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvSetting() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The runtime folder (or none), and a home of the test's own, so that the
// key's fallback folder never lands in the real home.
class KeyFolders {
 public:
  KeyFolders(const std::optional<fs::path>& runtime, const fs::path& home)
      : runtime_("XDG_RUNTIME_DIR", runtime), home_("HOME", home), state_("XDG_STATE_HOME", {}) {}

 private:
  EnvSetting runtime_;
  EnvSetting home_;
  EnvSetting state_;
};

// Another local account that binds this user's abstract key name first and
// keeps it until the object goes: a child that becomes `nobody`. It takes
// connections or, like a socket that was only bound, refuses them.
class ForeignHolder {
 public:
  ForeignHolder(const std::string& app_id, bool listens) {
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
      if (listens && listen(fd, 8) != 0) _exit(3);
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
    fs::create_directory(home_);
  }

  std::optional<fs::path> folder() const {
    return GetParam() == Folder::private_runtime ? std::optional(runtime_) : std::nullopt;
  }

  test::TempDir dir_;
  fs::path runtime_ = dir_ / "runtime";
  fs::path home_ = dir_ / "home";
  const std::string app_id_ = own_app_id();
  Received received_;
};

// Another account binds the name that the key would take in the shared
// abstract namespace, either listening or only bound. The start still
// becomes the running instance, and a second start of the user still finds
// it and hands over.
TEST_P(SingleInstance, AnotherAccountHoldingTheNameDoesNotStopTheStart) {
  if (geteuid() != 0) GTEST_SKIP() << "playing another account needs root";
  for (const bool listens : {true, false}) {
    SCOPED_TRACE(listens ? "squatter listens" : "squatter only bound");
    ForeignHolder squatter(app_id_, listens);
    ASSERT_TRUE(squatter.bound());
    KeyFolders folders(folder(), home_);

    Received received;
    auto guard = claim_single_instance(app_id_, {{"first"}, "/"}, received.handler());
    ASSERT_NE(guard, nullptr) << "the start gave way to another account's socket";

    Received unused;
    EXPECT_EQ(claim_single_instance(app_id_, {{"second"}, "/"}, unused.handler()), nullptr);
    EXPECT_TRUE(test::wait_until([&] { return received.count() == 1; }));
    guard->release();
  }
}

TEST_P(SingleInstance, SecondStartHandsOverAndTheReleasedKeyIsFreeAgain) {
  KeyFolders folders(folder(), home_);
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
// key goes to the user's own state folder and nothing is created in the
// runtime folder.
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
    KeyFolders folders(folder, dir / "home");
    Received received;
    auto guard = claim_single_instance(own_app_id(), {{}, "/"}, received.handler());
    ASSERT_NE(guard, nullptr) << folder;
    EXPECT_TRUE(fs::is_empty(open_folder)) << folder;
    EXPECT_TRUE(fs::is_empty(private_folder)) << folder;
  }
}

// The fallback folder is closed to others, also when it was left open, and
// one that belongs to another account is not used (the start goes on).
TEST(SingleInstanceFolder, OwnStateFolderIsClosedToOthers) {
  test::TempDir dir;
  const std::string app_id = own_app_id();
  const fs::path instance = dir / "home" / ".local" / "state" / app_id / "instance";
  KeyFolders folders(std::nullopt, dir / "home");
  {
    Received received;
    auto guard = claim_single_instance(app_id, {{}, "/"}, received.handler());
    ASSERT_NE(guard, nullptr);
    ASSERT_TRUE(fs::is_directory(instance));
    EXPECT_EQ(fs::status(instance).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  fs::permissions(instance, fs::perms::all, fs::perm_options::replace);
  {
    Received received;
    auto guard = claim_single_instance(app_id, {{}, "/"}, received.handler());
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(fs::status(instance).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  if (geteuid() != 0) return;  // giving the folder away needs root
  ASSERT_EQ(chown(instance.c_str(), kNobody, kNobody), 0);
  fs::remove(instance / "key");
  fs::remove(instance / "key.lock");
  Received received;
  auto guard = claim_single_instance(app_id, {{}, "/"}, received.handler());
  ASSERT_NE(guard, nullptr);
  EXPECT_TRUE(fs::is_empty(instance));
}

}  // namespace
}  // namespace wexen::platform
