// windows.h before every other Windows header.
#include <windows.h>

#include "shell/win32/placement_keeper.h"

#include <gtest/gtest.h>

#include <string>

#include "app/window_placement_file.h"
#include "shell/win32/main_window.h"
#include "support/temp_dir.h"

namespace wexen::shell::win32 {
namespace {

// A saved placement applied to a new main window, which is then shown as
// the keeper says and closed: the placement saved on closing is the one
// that was applied, through every conversion between logical sizes and the
// window's pixels.
struct RoundTripCase {
  const char* name;
  app::WindowPlacement saved;
  int expected_show;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
  *out << c.name;
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// A window framed as the main window, never on a screen (a test may run
// without one): the keeper reads and sets only its placement. Such a window
// is never visible, and the places it takes are those that fit on the
// smallest screen.
class FramedWindow {
 public:
  FramedWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
  ~FramedWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

TEST_P(RoundTrip, SavesWhatItApplied) {
  const RoundTripCase& c = GetParam();
  test::TempDir dir;
  const auto file = dir.path() / ".window-state.json";
  ASSERT_TRUE(app::write_window_placements(file, {{"main", c.saved}}));
  FramedWindow window;
  PlacementKeeper keeper(file);
  const int show = keeper.manage(window.get(), "main", SW_SHOWNOACTIVATE);
  EXPECT_EQ(show, c.expected_show);
  ShowWindow(window.get(), show);
  keeper.closing();
  app::WindowPlacement kept = app::read_window_placements(file)["main"];
  kept.visible = c.saved.visible;
  EXPECT_EQ(kept, c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    testing::Values(
        RoundTripCase{"normal", {800, 500, 40, 30, false, true, true, false}, SW_SHOWNOACTIVATE},
        RoundTripCase{"corner", {640, 400, 0, 0, false, true, true, false}, SW_SHOWNOACTIVATE},
        RoundTripCase{"hidden", {700, 450, 10, 20, false, false, true, false}, SW_HIDE}),
    [](const auto& info) { return std::string(info.param.name); });

// The first start: no placement is saved, and the window shows as the start
// asked; closing it saves its size.
TEST(PlacementKeeper, WithoutASavedPlacementTheStartDecides) {
  test::TempDir dir;
  const auto file = dir.path() / ".window-state.json";
  FramedWindow window;
  const SIZE outer = main_window_outer_size(800, 500, GetDpiForWindow(window.get()));
  SetWindowPos(window.get(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
  PlacementKeeper keeper(file);
  EXPECT_EQ(keeper.manage(window.get(), "main", SW_SHOWNOACTIVATE), SW_SHOWNOACTIVATE);
  ShowWindow(window.get(), SW_SHOWNOACTIVATE);
  keeper.closing();
  const app::WindowPlacement saved = app::read_window_placements(file)["main"];
  EXPECT_EQ(saved.width, 800);
  EXPECT_EQ(saved.height, 500);
}

}  // namespace
}  // namespace wexen::shell::win32
