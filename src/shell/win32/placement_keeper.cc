// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/placement_keeper.h"

#include <utility>

#include "shell/win32/main_window.h"

namespace wexen::shell::win32 {
namespace {

int to_logical(int pixels, UINT dpi) {
  return MulDiv(pixels, USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi));
}

int to_pixels(int logical, UINT dpi) {
  return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

}  // namespace

PlacementKeeper::PlacementKeeper(std::filesystem::path file)
    : file_(std::move(file)), placements_(app::read_window_placements(file_)) {}

int PlacementKeeper::manage(HWND window, const std::string& label, int normal_show) {
  window_ = window;
  label_ = label;
  const auto it = placements_.find(label);
  if (it == placements_.end()) return normal_show;
  const app::WindowPlacement& saved = it->second;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (GetWindowPlacement(window, &placement)) {
    RECT& normal = placement.rcNormalPosition;
    const UINT system_dpi = GetDpiForSystem();
    if (saved.x && saved.y) {
      const LONG width = normal.right - normal.left, height = normal.bottom - normal.top;
      normal.left = to_pixels(*saved.x, system_dpi);
      normal.top = to_pixels(*saved.y, system_dpi);
      normal.right = normal.left + width;
      normal.bottom = normal.top + height;
    }
    if (app::has_size(saved)) {
      const SIZE outer = main_window_outer_size(saved.width, saved.height, GetDpiForWindow(window));
      normal.right = normal.left + outer.cx;
      normal.bottom = normal.top + outer.cy;
    }
    // Applied hidden; a place off every monitor is moved onto one.
    placement.showCmd = SW_HIDE;
    placement.flags = 0;
    SetWindowPlacement(window, &placement);
  }
  if (!saved.visible) return SW_HIDE;
  return saved.maximized ? SW_SHOWMAXIMIZED : normal_show;
}

void PlacementKeeper::capture() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (window_ == nullptr || !GetWindowPlacement(window_, &placement)) return;
  // The normal place, kept by Windows while the window is maximised or
  // minimised.
  const RECT& normal = placement.rcNormalPosition;
  const UINT dpi = GetDpiForWindow(window_);
  const UINT system_dpi = GetDpiForSystem();
  const SIZE frame = main_window_outer_size(0, 0, dpi);
  app::WindowObservation seen;
  seen.width = to_logical(normal.right - normal.left - frame.cx, dpi);
  seen.height = to_logical(normal.bottom - normal.top - frame.cy, dpi);
  seen.x = to_logical(normal.left, system_dpi);
  seen.y = to_logical(normal.top, system_dpi);
  seen.maximized =
      IsZoomed(window_) || (IsIconic(window_) && (placement.flags & WPF_RESTORETOMAXIMIZED) != 0);
  seen.visible = IsWindowVisible(window_);
  app::WindowPlacement& kept = placements_[label_];
  kept = app::follow_window(kept, seen);
}

void PlacementKeeper::save() {
  // A placement that cannot be saved is only lost; the window goes on.
  (void)app::write_window_placements(file_, placements_);
}

void PlacementKeeper::changed() {
  // Before the window is first shown, its changes are the keeper's own.
  if (window_ == nullptr || !IsWindowVisible(window_)) return;
  capture();
  SetTimer(window_, kSaveTimer, app::kPlacementSaveDelayMs, nullptr);
}

void PlacementKeeper::save_due() {
  KillTimer(window_, kSaveTimer);
  save();
}

void PlacementKeeper::closing() {
  if (window_ == nullptr) return;
  capture();
  KillTimer(window_, kSaveTimer);
  save();
}

}  // namespace wexen::shell::win32
