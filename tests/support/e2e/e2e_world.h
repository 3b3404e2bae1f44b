#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/e2e/child_process.h"
#include "support/e2e/world_guard.h"
#include "support/temp_dir.h"

namespace wexen::test::e2e {

// A private world for the real launcher: a network namespace of its own in
// which the built-in hosts resolve to 127.0.0.1 and a test CA is the only
// one trusted, the test web server (https on 443, plain http on `http_port`),
// an X server (Xvfb), a home folder, and a fake `xdg-open` that records what
// it was asked to open. Everything is removed by the destructor, also when
// the test fails, and by a watchdog when this process ends without it.
class E2eWorld {
 public:
  struct Options {
    bool window_manager = false;  // openbox, for minimising and focus
    // An X display to use instead of starting Xvfb (the player's own, for
    // the demo world); its XAUTHORITY is taken from this process.
    std::optional<std::string> display = std::nullopt;
    // A fake `xdg-open` that records what it was asked to open, instead of
    // the system's.
    bool fake_opener = true;
  };
  E2eWorld() : E2eWorld(Options{}) {}
  explicit E2eWorld(const Options& options);
  ~E2eWorld();
  E2eWorld(const E2eWorld&) = delete;
  E2eWorld& operator=(const E2eWorld&) = delete;

  const std::string& netns() const { return netns_; }
  const std::string& display() const { return display_; }
  int http_port() const { return http_port_; }
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path home() const { return dir_ / "home"; }
  std::filesystem::path data_dir() const;  // the launcher's application data folder
  std::filesystem::path config_dir() const;

  // Puts a file on the web server: `host` is the Host it answers for ("_any"
  // for every host), `path` starts with "/".
  void serve(const std::string& host, const std::string& path, const std::string& body);
  // Changes how HEAD is answered: successive statuses (the last repeats) and
  // a delay before each answer.
  void set_head_behaviour(const std::vector<int>& statuses, double delay_seconds = 0);
  // Sends the bodies of files whose path starts with `path_prefix` at about
  // `bytes_per_second`, so that download progress can be watched.
  void set_download_rate(const std::string& path_prefix, std::uint64_t bytes_per_second);
  // Makes GET of `path` (without its query) wait `delay_seconds` before it
  // is answered, for a command that is still running when the page moves on.
  void delay_get(const std::string& path, double delay_seconds);
  // Answers GET of `path` (without its query) with a redirect to `location`.
  void redirect(const std::string& path, const std::string& location);

  // What a page posted to /report/<name>, once it has arrived.
  std::optional<nlohmann::json> wait_report(
      const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  bool has_report(const std::string& name) const;
  // Every request the server has seen, in order.
  std::vector<nlohmann::json> requests() const;
  // The delayed HEAD requests whose client hung up before the answer, in
  // order: {"path", "arrived", "closed"}, times in seconds since the epoch.
  std::vector<nlohmann::json> head_hang_ups() const;
  // What the fake xdg-open was asked to open, in order.
  std::vector<std::string> opened() const;

  // The environment a launcher gets here, before a test adds its own.
  std::map<std::string, std::string> launcher_env() const;
  // Runs a program inside the namespace against the X server.
  RunResult run(const std::vector<std::string>& argv) const;
  // Starts a program inside the namespace; its output goes to `output`.
  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                      std::map<std::string, std::string> env,
                                      const std::filesystem::path& output) const;

  // The text on the clipboard once there is some. A copy is made by the
  // web view's processes after the key press that asks for it has returned,
  // so a read right after may find no owner yet; it is read again until it
  // gives text or `timeout` passes ("" then).
  std::string clipboard_text(std::chrono::milliseconds timeout = std::chrono::seconds(2)) const;

  // The X window ids of windows titled exactly `title`.
  std::vector<std::string> windows_titled(const std::string& title) const;
  // What the world's servers said, for failure messages.
  std::string diagnostics() const;

  // Writes a PNG of the whole screen once something has been painted on it
  // (more than a few colours): a web page paints a little after it loads.
  // `window`: an X window id, or "root" for the whole screen.
  bool screenshot(const std::filesystem::path& png, const std::string& window = "root") const;

 private:
  void make_certificates();
  void make_namespace();
  void start_x_server();
  void start_web_server();
  void remove_namespace();
  void write_routes();
  std::unique_ptr<ChildProcess> start_tracked(ChildProcess::Options options) const;

  // Declared before the folder, so that it is told the world is gone only
  // once the folder is.
  WorldGuard guard_;
  TempDir dir_;
  // The web server's routes: HEAD of any path answers 200 with no body
  // until a test says otherwise; other requests are served from the site.
  nlohmann::json routes_ = {{"HEAD *", {{"body", ""}}}};
  std::string netns_;
  std::filesystem::path ca_file_;
  std::filesystem::path server_cert_;
  std::filesystem::path server_key_;
  std::string display_;
  int http_port_ = 0;
  std::unique_ptr<ChildProcess> x_server_;
  std::unique_ptr<ChildProcess> window_manager_;
  std::unique_ptr<ChildProcess> web_server_;
};

// Waits for a state that is read by running programs in the world (xdotool,
// xprop): tries every 100 ms, so that the waiting itself does not take the
// CPU from the launcher it waits for. The deadline is generous, not a claim
// about speed: a loaded two-core machine runs two such worlds at once.
bool poll_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The launcher binary under test.
std::filesystem::path launcher_binary();

// A store page: `script` (a page script body) runs once window.wexen is
// there; `report(name, value)` posts to the test server.
std::string store_page(const std::string& script);

// The store page's script that reports the page as loaded, with its address.
inline constexpr const char* kLoadedScript = "await report('loaded', {href: location.href});";

}  // namespace wexen::test::e2e
