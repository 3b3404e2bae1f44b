#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "app/window_placement.h"
#include "base/result.h"

namespace wexen::app {

// Every window's placement by window label, as kept in the window-state
// file (".window-state.json"): one JSON object of
// {"width","height","x","y","maximized","visible","decorated","fullscreen"}
// per label.
using WindowPlacements = std::map<std::string, WindowPlacement>;

// The placements in `file`. A missing, damaged or foreign file, or a damaged
// entry, only loses what it held: the rest is read.
WindowPlacements read_window_placements(const std::filesystem::path& file);

// Rewrites `file` whole: written beside it and renamed over it, so that a
// crash in the middle leaves the previous placements rather than half a
// file. Makes the folder when it is missing. Failure: the OS error text.
Status write_window_placements(const std::filesystem::path& file,
                               const WindowPlacements& placements);

}  // namespace wexen::app
