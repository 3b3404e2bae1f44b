// A whole game's life through the window, as the store's page drives it:
// install from the HTTPS server, follow the job, list, launch, uninstall.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/e2e/e2e_skip.h"
#include "support/e2e/e2e_world.h"
#include "support/e2e/launcher_run.h"
#include "support/file_contents.h"
#include "support/wait.h"

namespace wexen::test::e2e {
namespace {

TEST(InstallThroughWindow, InstallFollowListLaunchUninstall) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  // The game: a program that leaves a mark, and its environment, when it runs.
  const auto game = world.root() / "game";
  const auto mark = world.root() / "played";
  const auto environment = world.root() / "game-environment";
  write_text(game / "run.sh", "#!/bin/sh\nenv > '" + environment.string() + "'\necho played > '" +
                                  mark.string() + "'\n");
  chmod((game / "run.sh").c_str(), 0755);
  const auto archive = world.root() / "web" / "site" / "store.wexen.example" / "files" / "demo.zip";
  std::filesystem::create_directories(archive.parent_path());
  ASSERT_EQ(
      run_program(
          {"sh", "-c", "cd '" + game.string() + "' && zip -q -X '" + archive.string() + "' run.sh"})
          .exit_code,
      0);
  const std::string digest =
      run_program({"sh", "-c", "sha256sum '" + archive.string() + "' | cut -d' ' -f1"}).output;
  const nlohmann::json request = {{"gameId", "demo"},
                                  {"slug", "demo-game"},
                                  {"title", "Demo Game"},
                                  {"version", "1.0.0"},
                                  {"url", "https://store.wexen.example/files/demo.zip"},
                                  {"sha256", digest.substr(0, 64)},
                                  {"launch", "run.sh"}};

  world.serve("store.wexen.example", "/library/index.html",
              store_page(R"(
    const invoke = window.wexen.invoke;
    await report('install', await outcome(invoke('install_game', )" +
                         request.dump() + R"()));
    let status = [];
    for (;;) {
      status = await invoke('install_status', {gameId: 'demo'});
      if (status.length && ['done', 'error', 'cancelled'].includes(status[0].phase)) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await report('status', status);
    await report('games', await outcome(invoke('installed_games', {})));
    await report('launch', await outcome(invoke('launch_game', {gameId: 'demo'})));
    // The test says when the game has run, by serving this file.
    while (!(await fetch('/go-uninstall.txt', {cache: 'no-store'})).ok) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await report('uninstall', await outcome(invoke('uninstall_game', {gameId: 'demo'})));
    await report('after', await outcome(invoke('installed_games', {})));
  )"));
  LauncherRun launcher(world);

  const auto install = world.wait_report("install");
  ASSERT_TRUE(install) << launcher.report();
  EXPECT_EQ((*install)["ok"], true) << install->dump();
  const auto status = world.wait_report("status");
  ASSERT_TRUE(status);
  ASSERT_EQ(status->size(), 1u) << status->dump();
  EXPECT_EQ((*status)[0]["phase"], "done") << status->dump();
  const auto games = world.wait_report("games");
  ASSERT_TRUE(games);
  ASSERT_EQ((*games)["value"].size(), 1u) << games->dump();
  EXPECT_EQ((*games)["value"][0]["gameId"], "demo");
  EXPECT_EQ((*games)["value"][0]["title"], "Demo Game");
  const auto launch = world.wait_report("launch");
  ASSERT_TRUE(launch);
  EXPECT_EQ(*launch, (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(wait_until([&] { return read_file(mark) == "played\n"; }));
  // Settings the launcher makes for its own start-up stay with it.
  const std::string game_environment = "\n" + read_file(environment);
  for (const char* own : {"GDK_GL=", "WEBKIT_DISABLE_DMABUF_RENDERER="}) {
    EXPECT_EQ(game_environment.find(std::string("\n") + own), std::string::npos) << own;
  }
  EXPECT_TRUE(std::filesystem::exists(world.data_dir() / "games" / "demo" / "1.0.0" / "run.sh"));

  world.serve("store.wexen.example", "/go-uninstall.txt", "go");
  const auto uninstall = world.wait_report("uninstall");
  ASSERT_TRUE(uninstall);
  EXPECT_EQ(*uninstall, (nlohmann::json{{"ok", true}, {"value", nullptr}}));
  const auto after = world.wait_report("after");
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, (nlohmann::json{{"ok", true}, {"value", nlohmann::json::array()}}));
  EXPECT_FALSE(std::filesystem::exists(world.data_dir() / "games" / "demo"));
}

}  // namespace
}  // namespace wexen::test::e2e
