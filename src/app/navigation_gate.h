#pragma once

#include <string>
#include <string_view>

#include "app/navigation_policy.h"
#include "app/outside_openings.h"
#include "base/settings.h"

namespace wexen::app {

// Which frame a navigation is for, as far as the web view tells.
enum class NavigatingFrame { top, inner, unknown };

// One navigation as the web view reports it.
struct NavigationRequest {
  std::string_view url;
  NavigatingFrame frame = NavigatingFrame::unknown;
  bool redirect = false;
  // The web view counts it as the player's doing (a click or key press was
  // being handled when it started).
  bool user_gesture = false;
};

// How a shell tells the player's own navigations from a page's.
enum class PlayerGestures {
  // The web view's gesture flag, and the window's presses as the top page
  // confirms them through a script that page scripts cannot reach
  // (openings()): one opening per press, for an address it aimed at.
  presses_seen,
  // The web view's own gesture flag on the top document's navigations, and
  // nothing else: for a web view whose page scripts share every script world
  // with the launcher's, so that whatever a page reports could be forged,
  // and whose engine sets that flag itself. Frames' navigations, and those
  // of unknown frames, never open outside.
  engine_flag,
};

// What the shell does with a navigation.
struct GateDecision {
  enum class Action { allow, refuse, refuse_and_open_outside };
  Action action = Action::refuse;
  // For refuse_and_open_outside: the text to hand to the system's default
  // program.
  std::string outside;

  bool operator==(const GateDecision&) const = default;
};

// The main window's navigation gate, from before the window exists to its
// end: the blank warm-up page, the start address, then every navigation by
// the rules of decide_navigation, opening outside only what the player asked
// for. One per window; UI thread only.
class NavigationGate {
 public:
  NavigationGate(Settings settings, bool allow_local, OwnPagesServed served,
                 PlayerGestures gestures = PlayerGestures::presses_seen);

  // The blank page that the web view loads before the window exists, so
  // that its processes start early: allowed once, before anything else.
  static constexpr std::string_view kWarmUpPage = "about:blank";
  void expect_warm_up() { warm_up_pending_ = true; }
  // The window is built and about to load its start address: nothing but
  // the warm-up page loads before.
  void window_built() { built_ = true; }

  GateDecision decide(const NavigationRequest& request);

  // What the player's presses allow; the shell reports them here.
  OutsideOpenings& openings() { return openings_; }

 private:
  GateDecision guard(const NavigationRequest& request);
  // Whether the player asked for `href` to open outside: at most once per
  // press when presses are seen.
  bool players_own(const std::string& href, const NavigationRequest& request);

  Settings settings_;
  bool allow_local_;
  OwnPagesServed served_;
  PlayerGestures gestures_;
  OutsideOpenings openings_;
  bool warm_up_pending_ = false;
  bool built_ = false;
  // The start address chosen at start-up is loaded as it is; every later
  // navigation, its redirects included, passes the guard.
  bool start_pending_ = true;
  // The last navigation that loads in the window went where the player's
  // press aimed: where a redirect of it leads counts as aimed too.
  bool aimed_load_ = false;
};

}  // namespace wexen::app
