#include "app/window_placement.h"

namespace wexen::app {

WindowPlacement follow_window(const WindowPlacement& saved, const WindowObservation& seen) {
  WindowPlacement placement = saved;
  if (!seen.maximized && !seen.fullscreen) {
    placement.width = seen.width;
    placement.height = seen.height;
    placement.x = seen.x;
    placement.y = seen.y;
  }
  placement.maximized = seen.maximized;
  placement.fullscreen = seen.fullscreen;
  placement.visible = seen.visible;
  placement.decorated = seen.decorated;
  return placement;
}

}  // namespace wexen::app
