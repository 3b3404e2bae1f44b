#pragma once

#include <optional>

namespace wexen::app {

// Moving or resizing a window reports dozens of changes a second; a shell
// writes the placements once they have settled for this long.
inline constexpr unsigned kPlacementSaveDelayMs = 300;

// The saved placement of one window. Sizes and positions are in logical
// pixels; width and height are those of the window when it was last neither
// maximised nor full screen, so that un-maximising returns to them.
struct WindowPlacement {
  int width = 0;
  int height = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowPlacement&) const = default;
};

// What the shell reads off a window whenever it changes.
struct WindowObservation {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool decorated = true;
};

// The placement after `seen`: the normal size and position are kept while
// the window is maximised or full screen, so that they come back when it is
// restored.
WindowPlacement follow_window(const WindowPlacement& saved, const WindowObservation& seen);

// Whether a saved size is one to apply (a damaged file may hold zeros).
inline bool has_size(const WindowPlacement& placement) {
  return placement.width > 0 && placement.height > 0;
}

}  // namespace wexen::app
