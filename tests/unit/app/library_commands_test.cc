#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "install/job_registry.h"
#include "support/app/command_world.h"
#include "support/environment.h"
#include "support/os_codes.h"
#include "support/temp_dir.h"

namespace wexen::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::commands::CommandWorld;
using test::commands::library_record;

std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

class LibraryCommandsTest : public testing::Test {
 protected:
  LibraryCommandsTest() { world_.load(); }

  void put_job(const std::string& id, std::optional<std::uint64_t> size) {
    const install::InstallRequest request{
        .game_id = *library::GameId::make(id),
        .slug = id,
        .version = *library::Version::make("1.0"),
        .url = *url::parse("https://cdn.wexen.example/" + id + ".zip"),
        .size = size};
    ASSERT_TRUE(install::register_job(world_.app.shared->jobs, request).has_value());
  }

  test::TempDir root_;
  CommandWorld world_{root_.path()};
};

// The page can always iterate the answer: an array, never null or a single
// object.
TEST_F(LibraryCommandsTest, InstallStatusIsAlwaysAnArray) {
  EXPECT_EQ(*world_.call("install_status"), ordered_json::array());
  EXPECT_EQ(*world_.call("install_status", {{"gameId", nullptr}}), ordered_json::array());
  EXPECT_EQ(*world_.call("install_status", {{"gameId", "g"}}), ordered_json::array());

  put_job("g", 1234);
  put_job("h", std::nullopt);
  const ordered_json one = *world_.call("install_status", {{"gameId", "g"}});
  ASSERT_TRUE(one.is_array());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].dump(),
            R"({"gameId":"g","phase":"downloading","received":0,"total":1234,"error":null})");
  EXPECT_EQ(world_.call("install_status")->size(), 2u);
  // No check on the id: a text that is no valid id simply has no job.
  EXPECT_EQ(*world_.call("install_status", {{"gameId", "../g"}}), ordered_json::array());
}

TEST_F(LibraryCommandsTest, CancelInstallAnswersNullWithOrWithoutAJob) {
  EXPECT_EQ(*world_.call("cancel_install", {{"gameId", "nothing here"}}), nullptr);
  EXPECT_TRUE(world_.app.shared->jobs.jobs.empty());

  put_job("g", std::nullopt);
  EXPECT_EQ(*world_.call("cancel_install", {{"gameId", "g"}}), nullptr);
  EXPECT_TRUE(world_.app.shared->jobs.jobs.at("g").cancel->load());
}

// A folder deleted behind the launcher's back hides the game from the list,
// while its record stays in the library and in the file.
TEST_F(LibraryCommandsTest, InstalledGamesSkipsAGameWhoseFolderWasDeleted) {
  for (const char* id : {"a", "b", "c"}) fs::create_directories(world_.install_dir(id));
  world_.load({library_record(root_.path(), "a", "run.sh"),
               library_record("/moved/elsewhere", "b", "bin/run"),
               library_record(root_.path(), "c", "run.sh")});
  fs::remove_all(root_ / "games" / "c");

  const ordered_json games = *world_.call("installed_games");

  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0]["gameId"], "a");
  EXPECT_EQ(games[1]["gameId"], "b");
  // installDir is the folder as computed now, not the stored text.
  EXPECT_EQ(games[1]["installDir"], world_.install_dir("b").string());
  EXPECT_EQ(keys_of(games[1]),
            (std::vector<std::string>{"gameId", "slug", "title", "version", "installDir", "launch",
                                      "sizeOnDisk", "installedAt", "lastPlayed"}));
  EXPECT_EQ(games[1]["lastPlayed"], nullptr);
  EXPECT_TRUE(world_.app.shared->library.games.contains("c"));
  EXPECT_TRUE(world_.library_file()["games"].contains("c"));
}

TEST_F(LibraryCommandsTest, InstalledGamesOfAnEmptyLibrary) {
  EXPECT_EQ(*world_.call("installed_games"), ordered_json::array());
}

// Members in the page's order; the store address follows WEXEN_STORE_URL as
// it is at the moment of each call.
TEST_F(LibraryCommandsTest, DesktopInfo) {
  test::unset_env("WEXEN_STORE_URL");
  const ordered_json info = *world_.call("desktop_info");
  const std::string os = test::expected_facts().os;
  EXPECT_EQ(info.dump(), R"({"appVersion":"0.1.0","os":")" + os +
                             R"(","arch":"x86_64","platform":")" + os +
                             R"(",)"
                             R"("storeUrl":"https://store.wexen.example/library/"})");

  test::set_env("WEXEN_STORE_URL", "http://localhost:5173/library/");
  EXPECT_EQ((*world_.call("desktop_info"))["storeUrl"], "http://localhost:5173/library/");
  test::set_env("WEXEN_STORE_URL", "not a url");
  EXPECT_EQ((*world_.call("desktop_info"))["storeUrl"], "https://store.wexen.example/library/");
  test::unset_env("WEXEN_STORE_URL");
  EXPECT_EQ((*world_.call("desktop_info"))["storeUrl"], "https://store.wexen.example/library/");
}

// Commands that take no arguments accept a call without any.
TEST_F(LibraryCommandsTest, NoArgumentsAtAll) {
  for (const char* command : {"installed_games", "install_status", "desktop_info"}) {
    auto answer = call_command(world_.app, command, nlohmann::json());
    EXPECT_TRUE(answer.has_value()) << command;
  }
}

// A required argument is checked before the command runs, whatever the
// command.
TEST_F(LibraryCommandsTest, ArgumentErrorsNameCommandAndKey) {
  const struct {
    const char* command;
    nlohmann::json args;
    const char* error;
  } cases[] = {
      {"launch_game", nlohmann::json::object(),
       "missing required argument `gameId` of command `launch_game`"},
      {"reveal_game",
       {{"gameId", nullptr}},
       "missing required argument `gameId` of command `reveal_game`"},
      {"uninstall_game",
       {{"gameId", 1}},
       "invalid argument `gameId` of command `uninstall_game`: expected a string"},
      {"cancel_install",
       {{"gameId", true}},
       "invalid argument `gameId` of command `cancel_install`: expected a string"},
      {"install_status",
       {{"gameId", nlohmann::json::array()}},
       "invalid argument `gameId` of command `install_status`: expected a string"},
      {"launch_game", "g", "invalid arguments of command `launch_game`: expected an object"},
  };
  for (const auto& c : cases) {
    auto answer = world_.call(c.command, c.args);
    ASSERT_FALSE(answer.has_value()) << c.command;
    EXPECT_EQ(answer.error(), c.error) << c.command;
  }
}

}  // namespace
}  // namespace wexen::app
