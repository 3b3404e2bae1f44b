// The demo world that the run command starts, driven as a player would: real
// clicks on the demo store page's own buttons, found on screen by their
// colour. Leaves build/screenshots/demo-store.png (the loaded store) and
// demo-installing.png (a game half downloaded) behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/version.h"
#include "demo/demo_world.h"
#include "support/e2e/e2e_skip.h"
#include "support/e2e/screen_shapes.h"

namespace wexen::test::e2e {
namespace {

namespace fs = std::filesystem;

// Show in folder and Cancel have the plain button fill; while a game is
// installed and idle, only its Show in folder button shows it.
constexpr Rgb kPlainButton{0x1b, 0x18, 0x23};
constexpr Rgb kGradientFrom = demo::kPrimaryButton;  // the progress bar's fill runs from
constexpr Rgb kGradientTo = demo::kPlayButton;       // violet to mint

// A pixel of the progress bar's fill: close to the line from one end colour
// to the other.
bool on_gradient(Rgb pixel) {
  const double d[3] = {double(kGradientTo.red) - kGradientFrom.red,
                       double(kGradientTo.green) - kGradientFrom.green,
                       double(kGradientTo.blue) - kGradientFrom.blue};
  const double p[3] = {double(pixel.red) - kGradientFrom.red,
                       double(pixel.green) - kGradientFrom.green,
                       double(pixel.blue) - kGradientFrom.blue};
  double t = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  t = std::clamp(t, 0.0, 1.0);
  double distance = 0;
  for (int i = 0; i < 3; ++i) distance += (p[i] - t * d[i]) * (p[i] - t * d[i]);
  return distance < 12 * 12;
}

// The width of the progress bar's fill in the card whose button is `button`
// (the bar sits left of the card's buttons), or 0 when no fill shows.
int fill_width(const ScreenImage& image, const Shape& button) {
  int width = 0;
  for (const Shape& shape : find_shapes(image, on_gradient)) {
    const bool thin = shape.height >= 3 && shape.height <= 14;
    const bool in_card =
        shape.x + shape.width < button.x && std::abs(shape.centre_y() - button.centre_y()) < 80;
    if (thin && in_card) width = std::max(width, shape.width);
  }
  return width;
}

class DemoWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WEXEN_E2E_REQUIRE();
    demo::DemoWorld::Options options;
    // Slow enough for a few pictures of the bar while it moves.
    options.download_bytes_per_second = 1'000'000;
    demo_ = std::make_unique<demo::DemoWorld>(options);
    launcher_ = demo_->start_launcher();
  }

  E2eWorld& world() { return demo_->world(); }

  // Clicks the middle of a shape of the window, then moves the pointer off
  // the page's controls so that no hover tint changes their colour.
  void click(const Shape& shape) {
    ASSERT_EQ(
        world()
            .run({"xdotool", "mousemove", "--window", window_, std::to_string(shape.centre_x()),
                  std::to_string(shape.centre_y()), "click", "1"})
            .exit_code,
        0);
    world().run({"xdotool", "mousemove", "--window", window_, "4", "4"});
  }

  std::optional<ScreenImage> picture() {
    const fs::path png = world().root() / "now.png";
    if (!world().screenshot(png, window_)) return std::nullopt;
    return load_screen_image(png);
  }

  // Waits until the window shows `count` buttons of `colour`; they are
  // returned top to bottom.
  std::vector<Shape> wait_buttons(Rgb colour, std::size_t count) {
    std::vector<Shape> buttons;
    poll_until([&] {
      const auto image = picture();
      buttons = image ? find_buttons(*image, colour) : std::vector<Shape>{};
      return buttons.size() == count;
    });
    return buttons;
  }

  std::unique_ptr<demo::DemoWorld> demo_;
  std::unique_ptr<LauncherRun> launcher_;
  std::string window_;
};

TEST_F(DemoWorldTest, InstallPlayRevealUninstallAndAChecksumFailureThroughThePage) {
  const fs::path screenshots = fs::path(WEXEN_BINARY_DIR) / "screenshots";
  const auto window = launcher_->wait_window();
  ASSERT_TRUE(window) << launcher_->report();
  window_ = *window;
  const auto store = demo_->wait_store_page(window_, screenshots / "demo-store.png");
  ASSERT_TRUE(store) << launcher_->report();
  // One Install button per sample game, in the catalogue's order.
  const auto installs = find_buttons(*store, demo::kPrimaryButton);
  ASSERT_EQ(installs.size(), 3u);
  const Shape starfield = installs[0];

  // Starfield Drift: the many-file ZIP game. The bar's fill grows between
  // two pictures while the paced download runs.
  click(starfield);
  int first_width = 0;
  int moved_to = 0;
  const bool moved = poll_until([&] {
    const fs::path png = world().root() / "installing.png";
    if (!world().screenshot(png, window_)) return false;
    const auto image = load_screen_image(png);
    const int width = image ? fill_width(*image, starfield) : 0;
    if (width > 0 && first_width == 0) first_width = width;
    if (first_width > 0 && width > first_width) {
      moved_to = width;
      fs::copy_file(png, screenshots / "demo-installing.png", fs::copy_options::overwrite_existing);
      return true;
    }
    return false;
  });
  ASSERT_TRUE(moved) << "fill width " << first_width << launcher_->report();
  EXPECT_GT(moved_to, first_width);

  // Installed: Play (mint) and Uninstall (rose) replace Install.
  const auto plays = wait_buttons(demo::kPlayButton, 1);
  ASSERT_EQ(plays.size(), 1u) << launcher_->report();
  const fs::path install_dir = world().data_dir() / "games" / "starfield-drift" / "1.2.0";
  EXPECT_TRUE(fs::exists(install_dir / "data" / "music" / "finale.ogg"));
  click(plays[0]);
  std::vector<std::string> game_windows;
  EXPECT_TRUE(poll_until([&] {
    game_windows = world().windows_titled("Starfield Drift");
    return !game_windows.empty();
  })) << "the game's window did not open"
      << launcher_->report();
  // The game's window would cover the page: it goes, as when the player quits.
  for (const std::string& id : game_windows) world().run({"xdotool", "windowkill", id});

  // Show in folder: this world has no file manager on a session bus, so the
  // launcher opens the folder that holds the install folder.
  const auto reveals = wait_buttons(kPlainButton, 1);
  ASSERT_EQ(reveals.size(), 1u) << launcher_->report();
  click(reveals[0]);
  EXPECT_TRUE(poll_until([&] { return !world().opened().empty(); })) << launcher_->report();
  EXPECT_EQ(world().opened(), std::vector<std::string>{install_dir.parent_path().string()});

  const auto uninstalls = wait_buttons(demo::kDangerButton, 1);
  ASSERT_EQ(uninstalls.size(), 1u) << launcher_->report();
  click(uninstalls[0]);
  EXPECT_TRUE(poll_until([&] { return !fs::exists(install_dir.parent_path()); }))
      << launcher_->report();
  const auto installs_again = wait_buttons(demo::kPrimaryButton, 3);
  ASSERT_EQ(installs_again.size(), 3u) << "Install is back for every game";

  // Broken Bridge: its archive fails the ZIP's own CRC-32 check.
  click(installs_again[2]);
  EXPECT_TRUE(launcher_->wait_page_text(window_, "Invalid checksum")) << launcher_->report();
  EXPECT_FALSE(fs::exists(world().data_dir() / "games" / "broken-bridge" / "1.0.0"));

  // The page's footer and update line, from desktop_info and check_app_update.
  const std::string text = launcher_->page_text(window_);
  EXPECT_NE(text.find("store address https://store.wexen.example/library/"), std::string::npos)
      << text;
  EXPECT_NE(text.find("is available (this is " + std::string(kAppVersion) + ")"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace wexen::test::e2e
