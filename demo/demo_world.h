#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/e2e/e2e_world.h"
#include "support/e2e/launcher_run.h"
#include "support/e2e/screen_shapes.h"

namespace wexen::demo {

// The demo world: the end-to-end tests' world (a network namespace whose
// hosts file and CA bundle send the built-in store host and the download
// bucket's host to local HTTPS servers signed by a CA that only the
// namespace trusts), filled with the demo store page of demo/store/, the
// sample games made by demo/make_games.py, and an update manifest that
// announces a newer launcher. The launcher runs unmodified, with a temporary
// data folder. Everything goes when the object does.
class DemoWorld {
 public:
  struct Options {
    // The player's X display; none: a private Xvfb (screenshots, tests).
    std::optional<std::string> display = std::nullopt;
    // Starts the launcher as this user (the one who asked for the demo
    // through sudo) instead of root.
    std::optional<std::pair<uid_t, gid_t>> player = std::nullopt;
    // How fast the bucket sends a game, so that progress can be watched.
    std::uint64_t download_bytes_per_second = 2'000'000;
  };

  explicit DemoWorld(const Options& options);

  test::e2e::E2eWorld& world() { return *world_; }
  // Starts the launcher in the world.
  std::unique_ptr<test::e2e::LauncherRun> start_launcher() const;

  // Waits until the store page has rendered its catalogue in `window`: one
  // Install button for each sample game. Returns the last screenshot.
  std::optional<test::e2e::ScreenImage> wait_store_page(
      const std::string& window, const std::filesystem::path& png,
      std::chrono::milliseconds timeout = std::chrono::seconds(90)) const;

 private:
  Options options_;
  std::unique_ptr<test::e2e::E2eWorld> world_;
};

// The page's colours (the launcher's palette), by which its buttons are found.
inline constexpr test::e2e::Rgb kPrimaryButton{0x8c, 0x7b, 0xff};  // Install
inline constexpr test::e2e::Rgb kPlayButton{0x3d, 0xdc, 0x97};     // Play
inline constexpr test::e2e::Rgb kDangerButton{0xff, 0x6b, 0x8a};   // Uninstall
inline constexpr int kSampleGames = 3;

// Where the demo's files come from.
std::filesystem::path demo_source_dir();

}  // namespace wexen::demo
