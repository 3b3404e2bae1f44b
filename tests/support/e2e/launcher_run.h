#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/e2e/child_process.h"
#include "support/e2e/e2e_world.h"

namespace wexen::test::e2e {

// One run of the real launcher binary inside an E2eWorld.
class LauncherRun {
 public:
  // `env` is added to (and overrides) the world's launcher environment; a
  // value of std::nullopt removes a variable. `wrapper` goes before the
  // launcher's own command line (for example to start it as another user).
  LauncherRun(const E2eWorld& world, std::map<std::string, std::optional<std::string>> env = {},
              std::vector<std::string> args = {}, std::vector<std::string> wrapper = {});
  ~LauncherRun();

  ChildProcess& process() { return *process_; }
  // What the launcher wrote to its standard output and error.
  std::string output() const;
  // The same with the world's server logs, for failure messages.
  std::string report() const;
  std::chrono::steady_clock::time_point started() const { return started_; }

  // The X id of the window titled "Wexen Store", once there is one.
  std::optional<std::string> wait_window(
      std::chrono::milliseconds timeout = std::chrono::seconds(120));
  // A click of the left mouse button at (x, y) inside `window`, as the
  // player makes it: through the X server, so that the window sees a press.
  void click(const std::string& window, int x, int y);
  // The text of the page in the window (select all, copy), or "" when the
  // page gives none.
  std::string page_text(const std::string& window);
  // Waits until the page's text contains `needle`.
  bool wait_page_text(const std::string& window, const std::string& needle,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  const E2eWorld& world_;
  std::filesystem::path output_;
  std::chrono::steady_clock::time_point started_;
  std::unique_ptr<ChildProcess> process_;
};

// Once the page has posted its "ready" report and the window is there,
// clicks the page at (x, y) as the player would. The window's id, or
// nothing when the report or the window never came.
std::optional<std::string> click_when_ready(E2eWorld& world, LauncherRun& launcher, int x, int y);

}  // namespace wexen::test::e2e
