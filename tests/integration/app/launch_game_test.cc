#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "integration/app/served_game.h"
#include "platform/clock.h"
#include "support/app/command_world.h"
#include "support/app/immutable_attribute.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::app {
namespace {

using test::read_report;

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::commands::CommandWorld;
using test::commands::ServedGames;
using test::commands::wait_for_final_phase;

// The game: a script that writes down how it was started. The values are
// read from /proc for the script's own shell ($$), since a command in $(...)
// runs in a child whose output is a pipe.
std::string reporting_script(const fs::path& report) {
  return "#!/bin/sh\n"
         "r='" +
         report.string() +
         "'\n"
         "read -r _pid _comm _state _ppid pgrp sid _rest < /proc/$$/stat\n"
         "in=$(readlink /proc/$$/fd/0)\n"
         "out=$(readlink /proc/$$/fd/1)\n"
         "err=$(readlink /proc/$$/fd/2)\n"
         "here=$(pwd -P)\n"
         "beside=$(cd \"$(dirname \"$0\")\" && pwd -P)\n"
         "printf '%s\\n' \"cwd=$here\" \"stdin=$in\" \"stdout=$out\" \"stderr=$err\" "
         "\"pid=$$\" \"pgrp=$pgrp\" \"sid=$sid\" \"args=$#\" \"beside=$beside\" > \"$r.tmp\"\n"
         "mv \"$r.tmp\" \"$r\"\n";
}

// A game installed by a real install: served as a ZIP whose script keeps
// its execute bit through the extraction, or as the script alone.
class RealLaunchTest : public testing::Test {
 protected:
  void install(const fs::path& data_dir) {
    world_ = std::make_unique<CommandWorld>(data_dir);
    const std::string digest =
        games_.serve_zip("game", {{"Game/"},
                                  {"Game/bin/"},
                                  {"Game/bin/start.sh", reporting_script(report_), 0755},
                                  {"Game/readme.txt", "hello"}});
    install_from(ServedGames::url("game"), digest, "Game/bin/start.sh");
  }

  // The download is the program itself, not an archive.
  void install_single_file(const fs::path& data_dir) {
    world_ = std::make_unique<CommandWorld>(data_dir);
    const std::string script = reporting_script(report_);
    games_.server().route("/start.sh", {{"body", script}});
    install_from("https://cdn.wexen.example/start.sh", test::sha256_hex(script), "start.sh");
  }

  void install_from(const std::string& url, const std::string& digest, const std::string& launch) {
    games_.connect(*world_);
    world_->load();
    auto answer = world_->call("install_game", {{"gameId", "ember"},
                                                {"slug", "ember-road"},
                                                {"title", "Ember Road"},
                                                {"version", "1.0"},
                                                {"url", url},
                                                {"sha256", digest},
                                                {"launch", launch}});
    ASSERT_TRUE(answer.has_value()) << answer.error();
    const ordered_json last = wait_for_final_phase(*world_, "ember");
    ASSERT_EQ(last["phase"], "done") << last.dump();
  }

  std::optional<std::uint64_t> last_played_in_memory() {
    std::lock_guard lock(world_->app.shared->library.mutex);
    return world_->app.shared->library.games.at("ember").last_played;
  }

  ordered_json last_played_on_disk() {
    return world_->library_file()["games"]["ember"]["lastPlayed"];
  }

  test::TempDir out_;
  fs::path report_ = out_ / "report";
  ServedGames games_;
  std::unique_ptr<CommandWorld> world_;
};

TEST_F(RealLaunchTest, StartsTheInstalledProgramDetached) {
  const test::TempDir data;
  install(data.path());
  ASSERT_FALSE(HasFatalFailure());
  const std::uint64_t before = platform::now_secs();

  auto answer = world_->call("launch_game", {{"gameId", "ember"}});

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(report_); })) << "the game did not run";
  auto values = read_report(report_);
  const std::string folder = fs::canonical(world_->install_dir("ember") / "Game" / "bin").string();
  EXPECT_EQ(values["cwd"], folder);
  EXPECT_EQ(values["beside"], folder);
  EXPECT_EQ(values["stdin"], "/dev/null");
  EXPECT_EQ(values["stdout"], "/dev/null");
  EXPECT_EQ(values["stderr"], "/dev/null");
  // Its own session and process group, apart from the launcher's.
  EXPECT_EQ(values["sid"], values["pid"]);
  EXPECT_EQ(values["pgrp"], values["pid"]);
  EXPECT_NE(values["sid"], std::to_string(getsid(0)));
  EXPECT_EQ(values["args"], "0");

  const auto played = last_played_in_memory();
  ASSERT_TRUE(played.has_value());
  EXPECT_GE(*played, before);
  EXPECT_LE(*played, platform::now_secs());
  EXPECT_EQ(last_played_on_disk(), *played);
  const ordered_json listed = (*world_->call("installed_games"))[0];
  EXPECT_EQ(listed["lastPlayed"], *played);
}

TEST_F(RealLaunchTest, StartsAGameThatIsOneProgramFile) {
  const test::TempDir data;
  install_single_file(data.path());
  ASSERT_FALSE(HasFatalFailure());

  auto answer = world_->call("launch_game", {{"gameId", "ember"}});

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(report_); })) << "the game did not run";
  EXPECT_EQ(read_report(report_)["cwd"], fs::canonical(world_->install_dir("ember")).string());
}

// The game has started when the save of lastPlayed fails: the call answers
// null and the time stays in memory.
TEST_F(RealLaunchTest, StartsWhileTheDataFolderCannotBeWritten) {
  const test::commands::AttributeCapableDir data;
  if (data.path().empty()) GTEST_SKIP() << "no filesystem here keeps chattr +i: " << data.why_not();
  install(data.path());
  ASSERT_FALSE(HasFatalFailure());
  const std::string file_before = world_->library_file().dump();
  const test::commands::ImmutableAttribute immutable(data.path());
  if (!immutable.ok()) GTEST_SKIP() << immutable.why_not();

  auto answer = world_->call("launch_game", {{"gameId", "ember"}});

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(report_); })) << "the game did not run";
  EXPECT_TRUE(last_played_in_memory().has_value());
  EXPECT_EQ(world_->library_file().dump(), file_before);
  EXPECT_EQ(last_played_on_disk(), nullptr);
  EXPECT_FALSE(fs::exists(data.path() / "library.json.tmp"));
}

}  // namespace
}  // namespace wexen::app
