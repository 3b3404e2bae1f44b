#pragma once

namespace wexen::app {

// Lets the window hand at most one address to the system's default program
// per action of the player: a press of a mouse button or a key in the web
// view that reached the top page itself. A press inside a frame of the page
// never reaches it, so it opens nothing, and neither do loads, timers and
// redirects that no press came before. One per window, UI thread only.
class OutsideOpenings {
 public:
  // The window saw a mouse button or key go down in the web view. Any
  // opening that an earlier press allowed and that was not used lapses.
  void press();
  // The top page's bridge saw that press arrive in its own document.
  void press_reached_top_page();
  // Whether a navigation may open outside now; true at most once per press
  // that reached the top page.
  bool take();

 private:
  bool press_pending_ = false;
  bool opening_allowed_ = false;
};

}  // namespace wexen::app
