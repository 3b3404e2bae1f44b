#pragma once

// windows.h before every other Windows header.
#include <windows.h>

#include <filesystem>
#include <string>

#include "app/window_placement_file.h"

namespace wexen::shell::win32 {

// Applies the saved placement of the main window and follows its changes,
// which the placements file keeps (app/window_placement_file.h): read when
// made, written when the window has settled after a change, and when it
// closes. Sizes are the client area's in logical pixels at the window's
// DPI; positions are logical at the system's DPI. UI thread only.
class PlacementKeeper {
 public:
  // The timer that the keeper sets on its window.
  static constexpr UINT_PTR kSaveTimer = 1;

  explicit PlacementKeeper(std::filesystem::path file);

  // Applies the saved placement of `label`, if any, to `window`, not shown
  // yet, and follows it from then on. Returns how to show it: SW_HIDE,
  // SW_SHOWMAXIMIZED, or `normal_show` (the start's own show command).
  int manage(HWND window, const std::string& label, int normal_show);

  // The window moved or changed size or state.
  void changed();
  // The save timer ran out.
  void save_due();
  // The window is closing.
  void closing();

 private:
  void capture();
  void save();

  std::filesystem::path file_;
  app::WindowPlacements placements_;
  HWND window_ = nullptr;
  std::string label_;
};

}  // namespace wexen::shell::win32
