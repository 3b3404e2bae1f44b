#include "app/updated_launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"
#include "support/wait.h"

namespace wexen::app {
namespace {

namespace fs = std::filesystem;

// The launcher's key in a runtime folder of the test's own, and a program
// that records how it was started, standing for the updated launcher.
class UpdatedLauncher : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_runtime_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    test::write_file(program_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record_.string() +
                                   ".tmp'\nmv '" + record_.string() + ".tmp' '" + record_.string() +
                                   "'\n");
    chmod(program_.c_str(), 0755);
  }
  void TearDown() override {
    if (old_runtime_) {
      setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

  std::unique_ptr<platform::InstanceGuard> claim() {
    return platform::claim_single_instance(app_id_, {{}, "/"}, [](platform::Handover) {});
  }

  test::TempDir dir_;
  fs::path runtime_ = dir_ / "runtime";
  fs::path program_ = dir_ / "wexen-store";
  fs::path record_ = dir_ / "started.txt";
  std::string app_id_ = "example.wexen.test" + std::to_string(getpid());
  std::optional<std::string> old_runtime_;
};

TEST_F(UpdatedLauncher, GivesTheKeyUpThenStartsTheProgramWithTheArguments) {
  auto guard = claim();
  ASSERT_NE(guard, nullptr);
  ASSERT_EQ(claim(), nullptr) << "a second start while the key is held must hand over";

  auto started = start_updated_launcher(guard.get(), program_, {"--flag", "two words"});
  ASSERT_TRUE(started.has_value()) << started.error();
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(record_); }));
  EXPECT_EQ(test::read_file(record_), "--flag\ntwo words\n");
  // The updated launcher, starting now, finds the key free.
  EXPECT_NE(claim(), nullptr);
}

// This launcher runs on and keeps the key: a later start hands over to it
// instead of becoming a second instance beside it.
TEST_F(UpdatedLauncher, ProgramThatCannotStartGivesTheSystemTextAndKeepsTheKey) {
  std::atomic<int> handovers{0};
  auto guard =
      platform::claim_single_instance(app_id_, {{}, "/"}, [&](platform::Handover) { ++handovers; });
  ASSERT_NE(guard, nullptr);
  auto started = start_updated_launcher(guard.get(), dir_ / "missing", {});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(claim(), nullptr) << "the key was left free";
  EXPECT_TRUE(test::wait_until([&] { return handovers.load() == 1; }));
}

}  // namespace
}  // namespace wexen::app
