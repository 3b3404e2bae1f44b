// Start-up as a player meets it: one instance at a time, a second start that
// brings the window back, the library read at start, the window's placement
// kept between runs, and the fatal start-up errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "base/version.h"
#include "support/e2e/e2e_skip.h"
#include "support/e2e/e2e_world.h"
#include "support/e2e/launcher_run.h"
#include "support/file_contents.h"
#include "support/wait.h"

namespace wexen::test::e2e {
namespace {

using namespace std::chrono_literals;

// The ICCCM state of a window as xprop prints it ("Normal", "Iconic").
std::string window_state(const E2eWorld& world, const std::string& window) {
  const std::string text = world.run({"xprop", "-id", window, "WM_STATE"}).output;
  const std::string marker = "window state: ";
  const auto at = text.find(marker);
  if (at == std::string::npos) return "";
  const auto end = text.find('\n', at);
  return text.substr(at + marker.size(), end - at - marker.size());
}

std::size_t count_requests(const E2eWorld& world, const std::string& method,
                           const std::string& path) {
  std::size_t count = 0;
  for (const auto& request : world.requests()) {
    if (request["method"] == method && request["path"] == path) ++count;
  }
  return count;
}

TEST(SecondStart, ExitsWithZeroAndBringsBackMinimisedWindow) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world(E2eWorld::Options{.window_manager = true});
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  LauncherRun first(world);
  ASSERT_TRUE(world.wait_report("loaded")) << first.output();
  const auto window = first.wait_window();
  ASSERT_TRUE(window);
  ASSERT_TRUE(poll_until([&] { return window_state(world, *window) == "Normal"; }));
  world.run({"xdotool", "windowminimize", "--sync", *window});
  ASSERT_TRUE(poll_until([&] { return window_state(world, *window) == "Iconic"; }));

  // Its arguments (an address, an option) change nothing in the first.
  LauncherRun second(world, {}, {"https://example.org/", "--new-window"});
  EXPECT_EQ(second.process().wait_exit(60s), 0) << second.output();
  EXPECT_TRUE(poll_until([&] { return window_state(world, *window) == "Normal"; }));
  EXPECT_EQ(world.windows_titled("Wexen Store").size(), 1u);
  EXPECT_TRUE(first.process().running());
  EXPECT_EQ(count_requests(world, "GET", "/library/"), 1u);
  EXPECT_TRUE(world.opened().empty());
}

// A second start while the first is still probing the store: it ends, and
// the first opens its window as usual.
TEST(SecondStart, WhileFirstProbesLeavesFirstAlone) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  world.set_head_behaviour({200}, 2.0);
  LauncherRun first(world);
  ASSERT_TRUE(wait_until([&] { return count_requests(world, "HEAD", "/library/") == 1; }, 60s));

  LauncherRun second(world);
  EXPECT_EQ(second.process().wait_exit(60s), 0) << second.output();
  ASSERT_TRUE(world.wait_report("loaded")) << first.output();
  EXPECT_EQ(count_requests(world, "HEAD", "/library/"), 1u);
}

// The store page lists what the library holds; a library file that is not
// JSON gives an empty library and is left as it was.
TEST(Library, InvalidFileStartsEmpty) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  std::filesystem::create_directories(world.data_dir());
  write_text(world.data_dir() / "library.json", "{ not json");
  world.serve("store.wexen.example", "/library/index.html",
              store_page("await report('games', await outcome(window.wexen.invoke("
                         "'installed_games', {})));"));
  LauncherRun launcher(world);

  const auto games = world.wait_report("games");
  ASSERT_TRUE(games) << launcher.report();
  EXPECT_EQ(*games, (nlohmann::json{{"ok", true}, {"value", nlohmann::json::array()}}));
  EXPECT_EQ(read_file(world.data_dir() / "library.json"), "{ not json");
}

TEST(Library, DataFolderThatCannotBeCreatedStopsStartup) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  // A file where the data folder's parent should be.
  write_text(world.root() / "not-a-folder", "");
  LauncherRun launcher(world, {{"XDG_DATA_HOME", (world.root() / "not-a-folder").string()}});

  const auto code = launcher.process().wait_exit(30s);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_EQ(launcher.output(), std::string("Failed to setup app: ") + std::strerror(ENOTDIR) +
                                   " (os error " + std::to_string(ENOTDIR) + ")\n");
  EXPECT_TRUE(world.windows_titled("Wexen Store").empty());
  EXPECT_TRUE(world.requests().empty());
}

TEST(Startup, WithoutDisplayStopsWithMessage) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  LauncherRun launcher(world, {{"DISPLAY", std::nullopt}});

  const auto code = launcher.process().wait_exit(30s);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_EQ(launcher.output(),
            "error while running Wexen Store: Cannot open display: \n"
            "Set DISPLAY or start it from a desktop session.\n");
}

// --version and --help answer on the standard output and end with code 0,
// without a display and without touching a running launcher.
TEST(Startup, VersionAndHelpNeedNoDisplay) {
  WEXEN_E2E_REQUIRE();
  struct Case {
    std::string option;
    std::string output;
  };
  const Case cases[] = {
      {"--version", "Wexen Store " + std::string(kAppVersion) + "\n"},
      {"--help",
       "Usage: wexen-store [--version | --help]\n"
       "Opens the Wexen Store window; a second start brings the running window back.\n"
       "  --version  print the version and exit\n"
       "  --help     print this help and exit\n"},
  };
  for (const Case& c : cases) {
    E2eWorld world;
    LauncherRun launcher(world, {{"DISPLAY", std::nullopt}}, {c.option});
    const auto code = launcher.process().wait_exit(30s);
    ASSERT_TRUE(code) << c.option;
    EXPECT_EQ(*code, 0) << c.option;
    EXPECT_EQ(launcher.output(), c.output);
    EXPECT_FALSE(std::filesystem::exists(world.data_dir())) << c.option;
  }
}

// The window's size and position are kept in .window-state.json and come
// back at the next start.
TEST(WindowState, SizeAndPositionComeBack) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  const auto state_file = world.config_dir() / ".window-state.json";
  {
    LauncherRun launcher(world);
    const auto window = launcher.wait_window();
    ASSERT_TRUE(window) << launcher.report();
    world.run({"xdotool", "windowsize", "--sync", *window, "1100", "700"});
    world.run({"xdotool", "windowmove", "--sync", *window, "40", "30"});
    ASSERT_TRUE(wait_until([&] {
      const auto saved = nlohmann::json::parse(read_file(state_file), nullptr, false);
      return !saved.is_discarded() && saved.contains("main") && saved["main"]["width"] == 1100 &&
             saved["main"]["height"] == 700 && saved["main"]["x"] == 40;
    })) << read_file(state_file);
  }
  LauncherRun launcher(world);
  const auto window = launcher.wait_window();
  ASSERT_TRUE(window) << launcher.report();
  const std::string geometry = world.run({"xdotool", "getwindowgeometry", *window}).output;
  EXPECT_NE(geometry.find("Position: 40,30"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 1100x700"), std::string::npos) << geometry;
}

// The window opens at 1280 x 800 and cannot be made smaller than
// 1024 x 640 (the window manager enforces the size hints).
TEST(WindowSize, DefaultAndMinimum) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world(E2eWorld::Options{.window_manager = true});
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  LauncherRun launcher(world);
  ASSERT_TRUE(world.wait_report("loaded")) << launcher.report();
  const auto window = launcher.wait_window();
  ASSERT_TRUE(window);
  const auto geometry = [&] { return world.run({"xdotool", "getwindowgeometry", *window}).output; };
  EXPECT_NE(geometry().find("Geometry: 1280x800"), std::string::npos) << geometry();

  world.run({"xdotool", "windowsize", *window, "600", "400"});
  EXPECT_TRUE(poll_until([&] {
    return geometry().find("Geometry: 1024x640") != std::string::npos;
  })) << geometry();
}

// Closing the only window ends the launcher (code 0) after it has saved
// the window's placement.
TEST(CloseWindow, EndsLauncherAndKeepsPlacement) {
  WEXEN_E2E_REQUIRE();
  E2eWorld world(E2eWorld::Options{.window_manager = true});
  world.serve("store.wexen.example", "/library/index.html", store_page(kLoadedScript));
  LauncherRun launcher(world);
  ASSERT_TRUE(world.wait_report("loaded")) << launcher.report();
  const auto window = launcher.wait_window();
  ASSERT_TRUE(window);
  std::filesystem::remove(world.config_dir() / ".window-state.json");

  // The window manager's close (Alt+F4) asks the window to close itself.
  world.run({"xdotool", "windowactivate", "--sync", *window});
  world.run({"xdotool", "key", "--clearmodifiers", "alt+F4"});
  EXPECT_EQ(launcher.process().wait_exit(std::chrono::seconds(60)), 0) << launcher.report();
  const auto saved =
      nlohmann::json::parse(read_file(world.config_dir() / ".window-state.json"), nullptr, false);
  ASSERT_FALSE(saved.is_discarded());
  EXPECT_EQ(saved["main"]["width"], 1280);
  EXPECT_EQ(saved["main"]["height"], 800);
  EXPECT_EQ(saved["main"]["visible"], true);
}

}  // namespace
}  // namespace wexen::test::e2e
