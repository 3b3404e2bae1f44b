#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "install/job_registry.h"
#include "library/library_writer.h"
#include "support/app/command_world.h"
#include "support/app/immutable_attribute.h"
#include "support/deep_tree.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace wexen::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::read_file;
using test::commands::CommandWorld;
using test::commands::library_record;

// A registry entry for the game in `phase`, as an install job would leave
// it; no task runs behind it.
install::JobTicket put_job(Shared& shared, const std::string& id, install::InstallPhase phase) {
  const install::InstallRequest request{
      .game_id = *library::GameId::make(id),
      .slug = id,
      .version = *library::Version::make("1.0"),
      .url = *url::parse("https://cdn.wexen.example/" + id + ".zip")};
  const auto job = install::register_job(shared.jobs, request);
  if (!job) {
    ADD_FAILURE() << job.error();
    return {};
  }
  install::update_job(shared.jobs, nullptr, *job,
                      [&](install::InstallProgress& p) { p.phase = phase; });
  return *job;
}

// An installed game "g" beside another game "h", both with their folders.
class UninstallGameTest : public testing::Test {
 protected:
  void install_two(const fs::path& data_dir) {
    world_ = std::make_unique<CommandWorld>(data_dir);
    for (const char* id : {"g", "h"}) {
      fs::create_directories(world_->install_dir(id));
      std::ofstream(world_->install_dir(id) / "run.sh") << "#!/bin/sh\n";
    }
    world_->load(
        {library_record(data_dir, "g", "run.sh"), library_record(data_dir, "h", "run.sh")});
  }

  Shared& shared() { return *world_->app.shared; }
  fs::path game_dir(const std::string& id) { return world_->data_dir() / "games" / id; }
  ordered_json status(const std::string& id) {
    return *world_->call("install_status", {{"gameId", id}});
  }

  test::TempDir root_;
  std::unique_ptr<CommandWorld> world_;
};

// An active job stops the uninstall; a finished one goes with the game.
TEST_F(UninstallGameTest, ByPhaseOfTheGamesJob) {
  const struct {
    install::InstallPhase phase;
    bool refused;
  } cases[] = {
      {install::InstallPhase::downloading, true}, {install::InstallPhase::verifying, true},
      {install::InstallPhase::extracting, true},  {install::InstallPhase::done, false},
      {install::InstallPhase::error, false},      {install::InstallPhase::cancelled, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase));
    const test::TempDir root;
    install_two(root.path());
    put_job(shared(), "g", c.phase);

    auto answer = world_->call("uninstall_game", {{"gameId", "g"}});

    if (c.refused) {
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), "Cancel the install first");
      EXPECT_TRUE(fs::exists(world_->install_dir("g") / "run.sh"));
      EXPECT_TRUE(shared().library.games.contains("g"));
      EXPECT_TRUE(world_->library_file()["games"].contains("g"));
      EXPECT_EQ(status("g").size(), 1u);
    } else {
      ASSERT_TRUE(answer.has_value()) << answer.error();
      EXPECT_EQ(*answer, nullptr);
      EXPECT_FALSE(fs::exists(game_dir("g")));
      EXPECT_FALSE(shared().library.games.contains("g"));
      EXPECT_EQ(world_->library_file()["games"].size(), 1u);
      EXPECT_EQ(status("g"), ordered_json::array());
    }
    EXPECT_TRUE(fs::exists(world_->install_dir("h") / "run.sh"));
  }
}

// Cancelling first is the way out of "Cancel the install first": once the
// job has reached its cancelled phase the uninstall goes through.
TEST_F(UninstallGameTest, AfterCancelAndCancelledPhase) {
  install_two(root_.path());
  const install::JobTicket job = put_job(shared(), "g", install::InstallPhase::downloading);
  ASSERT_EQ(world_->call("uninstall_game", {{"gameId", "g"}}).error(), "Cancel the install first");

  EXPECT_EQ(*world_->call("cancel_install", {{"gameId", "g"}}), nullptr);
  EXPECT_TRUE(shared().jobs.jobs.at("g").cancel->load());
  // What the job's task does when it sees the flag.
  install::update_job(shared().jobs, nullptr, job, [](install::InstallProgress& p) {
    p.phase = install::InstallPhase::cancelled;
  });

  auto answer = world_->call("uninstall_game", {{"gameId", "g"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(status("g"), ordered_json::array());
}

// A double click on Uninstall: the second call, made while the first one
// is still deleting the game's files, answers null and leaves the work and
// the end of it to the first.
TEST_F(UninstallGameTest, SecondUninstallWhileTheFirstIsDeletingAnswersNull) {
  install_two(root_.path());
  put_job(shared(), "g", install::InstallPhase::done);
  // The first uninstall, stopped where it deletes the files.
  const auto first = install::begin_uninstall(shared().jobs, "g");
  ASSERT_TRUE(first.has_value()) << first.error();

  auto answer = world_->call("uninstall_game", {{"gameId", "g"}});

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
  EXPECT_TRUE(fs::exists(world_->install_dir("g") / "run.sh"));
  EXPECT_TRUE(shared().library.games.contains("g"));
  EXPECT_EQ(status("g").size(), 1u);
  // New installs stay out until the first uninstall ends.
  EXPECT_TRUE(shared().jobs.uninstalling.contains("g"));
  install::end_uninstall(shared().jobs, "g");
}

// A game the library does not know is no error: its leftovers still go and
// library.json is written afresh in the launcher's own form.
TEST_F(UninstallGameTest, ValidIdThatIsNotInstalled) {
  install_two(root_.path());
  fs::create_directories(game_dir("ghost") / ".staging" / "half");
  std::ofstream(game_dir("ghost") / ".staging" / "half" / "file") << "left over";
  // Edited by hand: another layout and a member the launcher does not keep.
  ordered_json edited = world_->library_file();
  edited["note"] = "edited";
  std::ofstream(world_->data_dir() / "library.json") << edited.dump(4);

  auto answer = world_->call("uninstall_game", {{"gameId", "ghost"}});

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
  EXPECT_FALSE(fs::exists(game_dir("ghost")));
  EXPECT_EQ(read_file(world_->data_dir() / "library.json"),
            library::library_text(shared().library.games));
  EXPECT_EQ(shared().library.games.size(), 2u);
}

// However deep the game's folders go, the uninstall needs only a few
// descriptors: a launcher started with a low limit removes them all.
TEST_F(UninstallGameTest, DeepFoldersUnderALowDescriptorLimit) {
  const test::TempDir root(test::memory_backed_folder());
  install_two(root.path());
  test::make_nested_folders(world_->install_dir("g") / "levels", 3000, "level", "save");
  test::make_nested_folders(game_dir("g") / ".staging", 3000);
  ASSERT_FALSE(HasFatalFailure());

  Result<ordered_json> answer;
  {
    const test::DescriptorLimit limit(256);
    answer = world_->call("uninstall_game", {{"gameId", "g"}});
  }

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
  EXPECT_FALSE(fs::exists(game_dir("g")));
  EXPECT_FALSE(shared().library.games.contains("g"));
  EXPECT_TRUE(fs::exists(world_->install_dir("h") / "run.sh"));
}

TEST_F(UninstallGameTest, ValidIdWithoutAnyFolder) {
  install_two(root_.path());
  auto answer = world_->call("uninstall_game", {{"gameId", "never"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
}

TEST_F(UninstallGameTest, InvalidIdTouchesNothing) {
  install_two(root_.path());
  for (const char* id : {"", ".", "..", "../g", "g/1.0", "g h", "\xC3\xA9"}) {
    auto answer = world_->call("uninstall_game", {{"gameId", id}});
    ASSERT_FALSE(answer.has_value()) << id;
    EXPECT_EQ(answer.error(), "Invalid game id") << id;
  }
  EXPECT_TRUE(fs::exists(world_->install_dir("g") / "run.sh"));
  EXPECT_EQ(shared().library.games.size(), 2u);
}

// A file that cannot be deleted (root ignores permission bits, not the
// immutable attribute) stops the uninstall with the system's reason; the
// record and the finished job stay.
TEST_F(UninstallGameTest, FolderThatCannotBeDeleted) {
  const test::commands::AttributeCapableDir root;
  if (root.path().empty()) GTEST_SKIP() << "no filesystem here keeps chattr +i: " << root.why_not();
  install_two(root.path() / "data");
  put_job(shared(), "g", install::InstallPhase::done);
  const fs::path locked = world_->install_dir("g") / "save.dat";
  std::ofstream(locked) << "progress";
  const test::commands::ImmutableAttribute immutable(locked);
  if (!immutable.ok()) GTEST_SKIP() << immutable.why_not();

  auto answer = world_->call("uninstall_game", {{"gameId", "g"}});

  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Could not remove the game: Operation not permitted (os error 1)");
  EXPECT_TRUE(fs::exists(locked));
  EXPECT_TRUE(shared().library.games.contains("g"));
  EXPECT_TRUE(world_->library_file()["games"].contains("g"));
  EXPECT_EQ(status("g").size(), 1u);
}

// The folder and the record go before the save; when the save fails the
// player hears of it, and the job entry (removed only after a save) stays.
TEST_F(UninstallGameTest, LibraryFileThatCannotBeWritten) {
  const test::commands::AttributeCapableDir root;
  if (root.path().empty()) GTEST_SKIP() << "no filesystem here keeps chattr +i: " << root.why_not();
  install_two(root.path() / "data");
  put_job(shared(), "g", install::InstallPhase::done);
  const std::string file_before = read_file(world_->data_dir() / "library.json");
  const test::commands::ImmutableAttribute immutable(world_->data_dir());
  if (!immutable.ok()) GTEST_SKIP() << immutable.why_not();

  auto answer = world_->call("uninstall_game", {{"gameId", "g"}});

  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Operation not permitted (os error 1)");
  EXPECT_FALSE(fs::exists(game_dir("g")));
  EXPECT_FALSE(shared().library.games.contains("g"));
  EXPECT_EQ(read_file(world_->data_dir() / "library.json"), file_before);
  EXPECT_EQ(status("g").size(), 1u);
}

}  // namespace
}  // namespace wexen::app
