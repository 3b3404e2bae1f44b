#include "app/outside_openings.h"

namespace wexen::app {

void OutsideOpenings::press() {
  press_pending_ = true;
  opening_allowed_ = false;
}

void OutsideOpenings::press_reached_top_page() {
  // Only a press that the window saw counts: the page cannot make one.
  if (!press_pending_) return;
  press_pending_ = false;
  opening_allowed_ = true;
}

bool OutsideOpenings::take() {
  const bool allowed = opening_allowed_;
  opening_allowed_ = false;
  return allowed;
}

}  // namespace wexen::app
