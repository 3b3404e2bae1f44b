#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <string>
#include <thread>

#include "install/job_registry.h"
#include "integration/app/served_game.h"
#include "support/app/command_world.h"
#include "support/deep_tree.h"
#include "support/temp_dir.h"

namespace wexen::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using test::commands::CommandWorld;
using test::commands::ServedGames;
using test::commands::wait_for_final_phase;

std::string upper(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

class InstallGameTest : public testing::Test {
 protected:
  InstallGameTest() {
    digest_ = games_.serve_zip("game", {{"Game/"},
                                        {"Game/start.sh", "#!/bin/sh\n", 0755},
                                        {"Game/game.exe", "MZ"},
                                        {"Game/data.txt", "data"}});
    games_.connect(world_);
    world_.load();
  }

  // Arguments that pass every check, for game `id`.
  static json valid(const std::string& id) {
    return {{"gameId", id},
            {"slug", "ember-road"},
            {"title", "Ember Road"},
            {"version", "1.0"},
            {"url", ServedGames::url("game")}};
  }

  static json with(json args, const json& changes) {
    for (const auto& [key, value] : changes.items()) {
      if (value.is_discarded()) {
        args.erase(key);
      } else {
        args[key] = value;
      }
    }
    return args;
  }

  test::TempDir root_;
  ServedGames games_;
  CommandWorld world_{root_.path()};
  std::string digest_;
};

// Every check of install_game with its message, in the order the checks
// run, then the shell's own argument errors, which come before any check.
// A refused call registers nothing and writes nothing.
TEST_F(InstallGameTest, RefusedArguments) {
  const std::string hex63(63, 'a');
  const json discard = json(json::value_t::discarded);
  const struct {
    const char* name;
    json changes;
    std::string error;
  } cases[] = {
      {"game id of 129 characters", {{"gameId", std::string(129, 'g')}}, "Invalid game id"},
      {"empty game id", {{"gameId", ""}}, "Invalid game id"},
      {"game id beginning with a dot", {{"gameId", ".g"}}, "Invalid game id"},
      {"game id with a slash", {{"gameId", "a/b"}}, "Invalid game id"},
      {"slug with a space", {{"slug", "ember road"}}, "Invalid slug"},
      {"version climbing out", {{"version", ".."}}, "Invalid version"},
      {"version with a backslash", {{"version", "1\\2"}}, "Invalid version"},
      {"url that is no URL", {{"url", "not a link"}}, "The download link is not a valid URL"},
      {"relative url", {{"url", "/game.zip"}}, "The download link is not a valid URL"},
      {"empty url", {{"url", ""}}, "The download link is not a valid URL"},
      {"unencrypted url",
       {{"url", "http://cdn.wexen.example/game.zip"}},
       "The download link is not from an allowed host"},
      {"foreign host",
       {{"url", "https://evil.example/game.zip"}},
       "The download link is not from an allowed host"},
      {"host that merely ends in the store's name",
       {{"url", "https://evilwexen.example/game.zip"}},
       "The download link is not from an allowed host"},
      {"store's name as a subdomain of a foreign host",
       {{"url", "https://wexen.example.evil.example/game.zip"}},
       "The download link is not from an allowed host"},
      {"other port",
       {{"url", "https://cdn.wexen.example:8443/game.zip"}},
       "The download link is not from an allowed host"},
      {"launch with a backslash", {{"launch", "Game\\start.sh"}}, "Invalid launch path"},
      {"launch with a drive letter", {{"launch", "C:/Game/start.sh"}}, "Invalid launch path"},
      {"launch climbing out", {{"launch", "../start.sh"}}, "Invalid launch path"},
      {"absolute launch", {{"launch", "/Game/start.sh"}}, "Invalid launch path"},
      {"launch naming nothing", {{"launch", "./."}}, "Invalid launch path"},
      {"sha256 of 63 digits", {{"sha256", hex63}}, "Invalid checksum"},
      {"sha256 of 65 digits", {{"sha256", hex63 + "ab"}}, "Invalid checksum"},
      {"sha256 with a non-hex character", {{"sha256", hex63 + "g"}}, "Invalid checksum"},
      {"sha256 with a space", {{"sha256", " " + hex63}}, "Invalid checksum"},
      // Several bad arguments: the first check that fails answers.
      {"bad id, slug and url", {{"gameId", ""}, {"slug", "a b"}, {"url", "x"}}, "Invalid game id"},
      {"bad slug and version", {{"slug", "a b"}, {"version", ""}}, "Invalid slug"},
      {"bad version and url", {{"version", ""}, {"url", "x"}}, "Invalid version"},
      {"invalid url, foreign launch and checksum",
       {{"url", "x"}, {"launch", ".."}, {"sha256", "1"}},
       "The download link is not a valid URL"},
      {"foreign host and bad launch",
       {{"url", "https://evil.example/g.zip"}, {"launch", ".."}},
       "The download link is not from an allowed host"},
      {"bad launch and checksum", {{"launch", ".."}, {"sha256", "1"}}, "Invalid launch path"},
      {"bad checksum and a title of controls only",
       {{"sha256", "1"}, {"title", "\n\t"}},
       "Invalid checksum"},
      // The shell's argument errors.
      {"number for the game id",
       {{"gameId", 7}},
       "invalid argument `gameId` of command `install_game`: expected a string"},
      {"missing url",
       {{"url", discard}},
       "missing required argument `url` of command `install_game`"},
      {"null title",
       {{"title", nullptr}},
       "missing required argument `title` of command `install_game`"},
      {"negative size",
       {{"size", -1}},
       "invalid argument `size` of command `install_game`: expected a non-negative integer"},
      {"fractional size",
       {{"size", 10.5}},
       "invalid argument `size` of command `install_game`: expected a non-negative integer"},
      {"size as text",
       {{"size", "10"}},
       "invalid argument `size` of command `install_game`: expected a non-negative integer"},
      {"number for the checksum",
       {{"sha256", 1}},
       "invalid argument `sha256` of command `install_game`: expected a string"},
      {"array for the launch",
       {{"launch", json::array({"Game", "start.sh"})}},
       "invalid argument `launch` of command `install_game`: expected a string"},
      {"argument error before a bad id",
       {{"gameId", ""}, {"size", -5}},
       "invalid argument `size` of command `install_game`: expected a non-negative integer"},
  };
  for (const auto& c : cases) {
    const json args = with(valid("refused"), c.changes);
    auto answer = world_.call("install_game", args);
    ASSERT_FALSE(answer.has_value()) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
  }
  EXPECT_EQ(*world_.call("install_status"), ordered_json::array());
  EXPECT_TRUE(games_.server().requests().empty());
  EXPECT_FALSE(fs::exists(root_ / "games"));
}

// Accepted arguments install the game; the record shows what the checks
// made of them.
TEST_F(InstallGameTest, AcceptedArgumentsAndWhatIsStored) {
  const std::string letters300(300, 'x');
  // Without a usable hint the install picks the archive's program itself.
  const std::string kChosen = "Game/game.exe";
  const struct {
    const char* name;
    std::string id;
    json changes;
    std::string title;   // as stored
    std::string launch;  // as stored
  } cases[] = {
      {"plain", "plain", {}, "Ember Road", kChosen},
      {"launch hint", "hinted", {{"launch", "Game/start.sh"}}, "Ember Road", "Game/start.sh"},
      {"launch hint in its one form",
       "dotted",
       {{"launch", "./Game//./start.sh"}},
       "Ember Road",
       "Game/start.sh"},
      {"empty launch counts as none", "nolaunch", {{"launch", ""}}, "Ember Road", kChosen},
      {"null launch counts as none", "nulllaunch", {{"launch", nullptr}}, "Ember Road", kChosen},
      {"game id of 128 characters", std::string(128, 'g'), {}, "Ember Road", kChosen},
      {"id mixing every allowed character", "Aa0+-._z", {}, "Ember Road", kChosen},
      {"title with line breaks and tabs",
       "breaks",
       {{"title", "Ember\r\n\tRoad\n"}},
       "EmberRoad",
       kChosen},
      {"title of 300 letters", "long", {{"title", letters300}}, std::string(200, 'x'), kChosen},
      {"empty title", "untitled", {{"title", ""}}, "", kChosen},
      {"empty sha256", "nosum", {{"sha256", ""}}, "Ember Road", kChosen},
      {"sha256 in capitals", "capitals", {{"sha256", upper(digest_)}}, "Ember Road", kChosen},
      {"sha256 in lower case", "lower", {{"sha256", digest_}}, "Ember Road", kChosen},
      {"size announced", "sized", {{"size", 1}}, "Ember Road", kChosen},
      {"download bucket",
       "bucket",
       {{"url", "https://wexen-games.s3.amazonaws.com/game.zip"}},
       "Ember Road",
       kChosen},
      {"explicit default port",
       "port443",
       {{"url", "https://cdn.wexen.example:443/game.zip"}},
       "Ember Road",
       kChosen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json args = with(valid(c.id), c.changes);
    auto answer = world_.call("install_game", args);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, nullptr);

    const ordered_json last = wait_for_final_phase(world_, c.id);
    ASSERT_EQ(last["phase"], "done") << last.dump();
    const ordered_json games = *world_.call("installed_games");
    const auto record =
        std::ranges::find_if(games, [&](const auto& g) { return g["gameId"] == c.id; });
    ASSERT_NE(record, games.end());
    EXPECT_EQ((*record)["title"], c.title);
    EXPECT_EQ((*record)["slug"], "ember-road");
    EXPECT_EQ((*record)["launch"], c.launch);
  }
}

// An entry in the registry for the game, as a job in `phase` would leave
// it; no task runs behind it.
void put_job(Shared& shared, const std::string& id, install::InstallPhase phase) {
  const install::InstallRequest request{.game_id = *library::GameId::make(id),
                                        .slug = id,
                                        .version = *library::Version::make("1.0"),
                                        .url = *url::parse(ServedGames::url("game")),
                                        .size = 77};
  const auto job = install::register_job(shared.jobs, request);
  ASSERT_TRUE(job.has_value());
  install::update_job(shared.jobs, nullptr, *job, [&](install::InstallProgress& p) {
    p.phase = phase;
    p.received = 5;
    if (phase == install::InstallPhase::error) p.error = "earlier failure";
  });
}

// One job per game while it is active; a finished job is replaced by the
// next install of the game.
TEST_F(InstallGameTest, SecondInstallByPhaseOfTheFirst) {
  const struct {
    install::InstallPhase phase;
    bool refused;
  } cases[] = {
      {install::InstallPhase::downloading, true}, {install::InstallPhase::verifying, true},
      {install::InstallPhase::extracting, true},  {install::InstallPhase::done, false},
      {install::InstallPhase::error, false},      {install::InstallPhase::cancelled, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "phase" + std::to_string(n++);
    SCOPED_TRACE(id);
    put_job(*world_.app.shared, id, c.phase);
    const ordered_json before = *world_.call("install_status", {{"gameId", id}});

    auto answer = world_.call("install_game", valid(id));

    if (c.refused) {
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), "This game is already being installed");
      EXPECT_EQ(*world_.call("install_status", {{"gameId", id}}), before);
    } else {
      ASSERT_TRUE(answer.has_value()) << answer.error();
      const ordered_json last = wait_for_final_phase(world_, id);
      EXPECT_EQ(last["phase"], "done") << last.dump();
      EXPECT_EQ(last["error"], nullptr);
    }
  }
}

// The same with a real job: refused while it downloads, accepted once it was
// cancelled, once it failed and once it was done.
TEST_F(InstallGameTest, RealJobRefusesASecondInstallUntilItEnds) {
  // A download that lasts until it is cancelled.
  games_.server().route("/endless.zip", {{"body_size", 100'000'000},
                                         {"pace", {{"bytes", 1024}, {"interval", 0.05}}}});
  const json endless = with(valid("g"), {{"url", "https://cdn.wexen.example/endless.zip"}});
  ASSERT_TRUE(world_.call("install_game", endless).has_value());

  auto second = world_.call("install_game", valid("g"));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "This game is already being installed");
  EXPECT_TRUE(test::wait_until([&] {
    return (*world_.call("install_status", {{"gameId", "g"}}))[0]["received"] > 0;
  }));

  EXPECT_EQ(*world_.call("cancel_install", {{"gameId", "g"}}), nullptr);
  EXPECT_EQ(wait_for_final_phase(world_, "g")["phase"], "cancelled");

  // Accepted after cancelled; this one fails (no such file on the server).
  ASSERT_TRUE(
      world_.call("install_game", with(valid("g"), {{"url", "https://cdn.wexen.example/none.zip"}}))
          .has_value());
  EXPECT_EQ(wait_for_final_phase(world_, "g")["phase"], "error");

  // Accepted after error.
  ASSERT_TRUE(world_.call("install_game", valid("g")).has_value());
  EXPECT_EQ(wait_for_final_phase(world_, "g")["phase"], "done");

  // Accepted after done: the entry starts afresh.
  ASSERT_TRUE(world_.call("install_game", valid("g")).has_value());
  const ordered_json last = wait_for_final_phase(world_, "g");
  EXPECT_EQ(last["phase"], "done");
  EXPECT_EQ(last["error"], nullptr);
}

// Uninstalling while the game downloads is refused until the cancelled job
// has ended; then the game goes with its job.
TEST_F(InstallGameTest, UninstallDuringARealDownload) {
  games_.server().route("/endless.zip", {{"body_size", 100'000'000},
                                         {"pace", {{"bytes", 1024}, {"interval", 0.05}}}});
  ASSERT_TRUE(world_
                  .call("install_game",
                        with(valid("g"), {{"url", "https://cdn.wexen.example/endless.zip"}}))
                  .has_value());

  auto refused = world_.call("uninstall_game", {{"gameId", "g"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Cancel the install first");

  EXPECT_EQ(*world_.call("cancel_install", {{"gameId", "g"}}), nullptr);
  EXPECT_EQ(wait_for_final_phase(world_, "g")["phase"], "cancelled");
  auto answer = world_.call("uninstall_game", {{"gameId", "g"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, nullptr);
  EXPECT_EQ(*world_.call("install_status", {{"gameId", "g"}}), ordered_json::array());
  EXPECT_FALSE(fs::exists(root_ / "games" / "g"));
}

// While an uninstall of the game is still deleting its files, an install of
// it is refused with a message that says what to do, and nothing starts;
// once the uninstall has ended the install goes through.
TEST_F(InstallGameTest, InstallWhileTheUninstallIsDeletingIsRefused) {
  Shared& shared = *world_.app.shared;
  ASSERT_TRUE(install::begin_uninstall(shared.jobs, "g").has_value());

  auto refused = world_.call("install_game", valid("g"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "This game is still being uninstalled. Try again when that is done.");
  EXPECT_EQ(*world_.call("install_status", {{"gameId", "g"}}), ordered_json::array());
  EXPECT_TRUE(games_.server().requests().empty());
  // Another game installs meanwhile.
  ASSERT_TRUE(world_.call("install_game", valid("h")).has_value());
  EXPECT_EQ(wait_for_final_phase(world_, "h")["phase"], "done");

  install::end_uninstall(shared.jobs, "g");
  ASSERT_TRUE(world_.call("install_game", valid("g")).has_value());
  EXPECT_EQ(wait_for_final_phase(world_, "g")["phase"], "done");
}

// The page keeps asking to install a game while its uninstall deletes a
// large folder: every install is refused until the uninstall has ended, and
// the one accepted afterwards is never erased by it.
TEST_F(InstallGameTest, InstallRacingAnUninstallIsNeverErased) {
  ASSERT_TRUE(world_.call("install_game", valid("g")).has_value());
  ASSERT_EQ(wait_for_final_phase(world_, "g")["phase"], "done");
  test::make_nested_folders(world_.install_dir("g") / "levels", 300, "level", "save");
  ASSERT_FALSE(HasFatalFailure());

  std::atomic<bool> uninstall_ended = false;
  Result<ordered_json> uninstalled;
  std::jthread uninstall([&] {
    uninstalled = world_.call("uninstall_game", {{"gameId", "g"}});
    uninstall_ended = true;
  });
  install::JobRegistry& jobs = world_.app.shared->jobs;
  ASSERT_TRUE(test::wait_until([&] {
    const std::lock_guard lock(jobs.mutex);
    return jobs.uninstalling.contains("g") || uninstall_ended.load();
  }));
  while (true) {
    const bool ended_before = uninstall_ended.load();
    auto answer = world_.call("install_game", valid("g"));
    if (answer.has_value()) break;
    EXPECT_EQ(answer.error(), install::kStillUninstalling);
    ASSERT_FALSE(ended_before) << "refused after the uninstall had ended";
  }
  uninstall.join();

  ASSERT_TRUE(uninstalled.has_value()) << uninstalled.error();
  EXPECT_EQ(wait_for_final_phase(world_, "g")["phase"], "done");
  EXPECT_TRUE(fs::exists(world_.install_dir("g") / "Game" / "start.sh"));
  EXPECT_EQ(world_.call("installed_games")->size(), 1u);
}

}  // namespace
}  // namespace wexen::app
