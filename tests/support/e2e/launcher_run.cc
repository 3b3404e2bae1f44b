#include "support/e2e/launcher_run.h"
#include "support/file_contents.h"

#include <atomic>

namespace wexen::test::e2e {

LauncherRun::LauncherRun(const E2eWorld& world,
                         std::map<std::string, std::optional<std::string>> env,
                         std::vector<std::string> args, std::vector<std::string> wrapper)
    : world_(world) {
  static std::atomic<int> counter{0};
  output_ = world.root() / ("launcher-" + std::to_string(counter++) + ".log");
  auto full_env = world.launcher_env();
  for (const auto& [name, value] : env) {
    if (value) {
      full_env[name] = *value;
    } else {
      full_env.erase(name);
    }
  }
  std::vector<std::string> argv = std::move(wrapper);
  argv.push_back(launcher_binary().string());
  argv.insert(argv.end(), args.begin(), args.end());
  started_ = std::chrono::steady_clock::now();
  process_ = world.start(argv, full_env, output_);
}

LauncherRun::~LauncherRun() {
  process_.reset();
}

std::string LauncherRun::output() const {
  return read_file(output_);
}

std::string LauncherRun::report() const {
  return "[launcher] " + output() + world_.diagnostics();
}

std::optional<std::string> LauncherRun::wait_window(std::chrono::milliseconds timeout) {
  std::optional<std::string> id;
  poll_until(
      [&] {
        const auto ids = world_.windows_titled("Wexen Store");
        if (!ids.empty()) id = ids.front();
        return id.has_value() || !process_->running();
      },
      timeout);
  return id;
}

void LauncherRun::click(const std::string& window, int x, int y) {
  world_.run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y),
              "click", "1"});
}

std::string LauncherRun::page_text(const std::string& window) {
  world_.run({"xdotool", "windowfocus", "--sync", window});
  world_.run({"xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
  return world_.clipboard_text();
}

bool LauncherRun::wait_page_text(const std::string& window, const std::string& needle,
                                 std::chrono::milliseconds timeout) {
  return poll_until([&] { return page_text(window).find(needle) != std::string::npos; }, timeout);
}

std::optional<std::string> click_when_ready(E2eWorld& world, LauncherRun& launcher, int x, int y) {
  if (!world.wait_report("ready")) return std::nullopt;
  auto window = launcher.wait_window();
  if (window) launcher.click(*window, x, y);
  return window;
}

}  // namespace wexen::test::e2e
