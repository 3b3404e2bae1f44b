#pragma once

#include <set>
#include <string>
#include <string_view>

namespace wexen::app {

// Lets the window hand at most one address to the system's default program
// per action of the player, and only an address that action aimed at: a
// press of a mouse button or a key in the web view that reached the top
// page's own document, on a link or form for that address or followed by
// that document's own navigation to it. A press inside a frame never reaches
// the top document, and a frame's navigation is never the top document's,
// so a frame can neither use a press of its own nor one of the top page's;
// loads, timers and redirects that no press led to open nothing.
// The web view does not announce a document's navigations to mail
// addresses; one of those may open after a press on the top document that
// took the focus from no frame: no frame then handles any event of that
// press (a frame that had the focus gets "blur"), so none can navigate as
// the player's doing. One per window, UI thread only.
class OutsideOpenings {
 public:
  // The window saw a mouse button or key go down in the web view. Any
  // opening that an earlier press allowed and that was not used lapses.
  void press();
  // The top document saw that press arrive; `aim` is the address of the
  // link or form it hit ("" for none); `frame_had_focus` whether a frame of
  // the page held the focus when it came.
  void press_reached_top_page(std::string_view aim, bool frame_had_focus);
  // The top document itself started a navigation to `address` (its own
  // scripts or its links, never a frame's).
  void top_page_navigates(std::string_view address);
  // Whether the unused press aimed at `address`.
  bool aims_at(std::string_view address) const;
  // Whether a navigation to `address` may open outside now: true at most
  // once per press that reached the top page, for an address it aimed at.
  bool take(std::string_view address);

 private:
  bool press_pending_ = false;
  bool opening_allowed_ = false;
  bool mail_allowed_ = false;
  std::set<std::string, std::less<>> aims_;
};

}  // namespace wexen::app
