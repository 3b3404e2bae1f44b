#include "demo/demo_world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "base/version.h"
#include "support/e2e/child_process.h"
#include "support/host_program.h"

namespace wexen::demo {
namespace {

namespace fs = std::filesystem;
using test::e2e::E2eWorld;

constexpr const char* kStoreSite = "store.wexen.example";
constexpr const char* kBucketSite = "wexen-games.s3.amazonaws.com";
constexpr const char* kUpdateSite = "updates.wexen.example";

// The launcher's own version with the minor part raised: always newer, so
// the page has an announcement to show.
std::string next_version() {
  const std::string current(kAppVersion);
  const auto first = current.find('.');
  const auto second = current.find('.', first + 1);
  const int minor = std::atoi(current.substr(first + 1, second - first - 1).c_str());
  return current.substr(0, first) + "." + std::to_string(minor + 1) + ".0";
}

// The announcement of a newer launcher. Its installer is not served and its
// signature is no signature, so even a call of install_app_update ends in an
// error before anything is started: the demo never changes the machine.
nlohmann::json update_manifest() {
  const std::string version = next_version();
  const nlohmann::json entry = {
      {"url",
       "https://updates.wexen.example/downloads/store/wexen-store_" + version + "_amd64.deb"},
      {"signature", "ZGVtbyB3b3JsZDogbm8gc2lnbmF0dXJl"}};
  return {{"version", version},
          {"notes", "Announced by the demo world only: this version exists nowhere."},
          {"pub_date", "2026-12-01T09:00:00Z"},
          {"platforms", {{"linux-x86_64-deb", entry}, {"windows-x86_64-msi", entry}}}};
}

void give_to(const fs::path& path, uid_t uid, gid_t gid) {
  if (chown(path.c_str(), uid, gid) != 0) {
    throw std::runtime_error("could not hand " + path.string() + " to the player");
  }
}

}  // namespace

fs::path demo_source_dir() {
  return fs::path(WEXEN_SOURCE_DIR) / "demo";
}

DemoWorld::DemoWorld(const Options& options) : options_(options) {
  E2eWorld::Options world_options;
  world_options.display = options.display;
  // On the player's display, Show in folder opens the real file manager.
  world_options.fake_opener = !options.display.has_value();
  world_ = std::make_unique<E2eWorld>(world_options);
  const fs::path site = world_->root() / "web" / "site";

  fs::create_directories(site / kStoreSite / "library");
  fs::copy(demo_source_dir() / "store", site / kStoreSite / "library",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const test::e2e::RunResult made =
      test::e2e::run_program({test::host_python3(), (demo_source_dir() / "make_games.py").string(),
                              "--games", (site / kBucketSite / "games").string(), "--catalogue",
                              (site / kStoreSite / "library" / "catalogue.json").string(),
                              "--base-url", std::string("https://") + kBucketSite + "/games/"},
                             {}, std::chrono::seconds(120));
  if (made.exit_code != 0)
    throw std::runtime_error("making the sample games failed: " + made.output);
  world_->serve(kUpdateSite, "/downloads/store/latest.json", update_manifest().dump(2));
  world_->set_download_rate("/games/", options.download_bytes_per_second);

  if (options.player) {
    // The launcher runs as the player: its home and runtime folders are
    // theirs, and the world's folder can be passed through.
    const auto [uid, gid] = *options.player;
    chmod(world_->root().c_str(), 0711);
    for (const fs::path& folder : {world_->home(), world_->root() / "runtime"}) {
      give_to(folder, uid, gid);
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        give_to(entry.path(), uid, gid);
      }
    }
  }
}

std::unique_ptr<test::e2e::LauncherRun> DemoWorld::start_launcher() const {
  std::map<std::string, std::optional<std::string>> env;
  std::vector<std::string> wrapper;
  if (options_.display) {
    const auto own = test::e2e::own_environment();
    // The player's session bus, so that Show in folder reaches their file
    // manager; X11 even in a Wayland session, whose socket the namespace
    // would not know.
    if (own.contains("DBUS_SESSION_BUS_ADDRESS")) {
      env["DBUS_SESSION_BUS_ADDRESS"] = own.at("DBUS_SESSION_BUS_ADDRESS");
    }
    env["GDK_BACKEND"] = "x11";
  }
  if (options_.player) {
    wrapper = {"setpriv", "--reuid=" + std::to_string(options_.player->first),
               "--regid=" + std::to_string(options_.player->second), "--init-groups", "--"};
  }
  return std::make_unique<test::e2e::LauncherRun>(*world_, env, std::vector<std::string>{},
                                                  wrapper);
}

std::optional<test::e2e::ScreenImage> DemoWorld::wait_store_page(
    const std::string& window, const fs::path& png, std::chrono::milliseconds timeout) const {
  // The pointer starts in the middle of the screen, where it could tint the
  // button under it.
  world_->run({"xdotool", "mousemove", "--window", window, "4", "4"});
  std::optional<test::e2e::ScreenImage> image;
  const bool shown = test::e2e::poll_until(
      [&] {
        if (!world_->screenshot(png, window)) return false;
        image = test::e2e::load_screen_image(png);
        return image && static_cast<int>(test::e2e::find_buttons(*image, kPrimaryButton).size()) ==
                            kSampleGames;
      },
      timeout);
  if (!shown) return std::nullopt;
  return image;
}

}  // namespace wexen::demo
