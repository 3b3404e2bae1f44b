#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace wexen::test::e2e {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
};

// A screenshot's pixels, read through ImageMagick.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row

  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
std::optional<ScreenImage> load_screen_image(const std::filesystem::path& png);

// A connected patch of pixels that pass a test, by its bounding box.
struct Shape {
  int x = 0, y = 0, width = 0, height = 0;
  int pixels = 0;
  int centre_x() const { return x + width / 2; }
  int centre_y() const { return y + height / 2; }
};

// The 8-connected patches of pixels for which `wanted` holds, top to bottom
// and then left to right. A page's controls are found by their colour (a
// button's flat fill), so a test clicks where the player would without
// knowing the layout.
std::vector<Shape> find_shapes(const ScreenImage& image, const std::function<bool(Rgb)>& wanted);

// Pixels within `tolerance` of `colour` in every channel.
std::function<bool(Rgb)> near_colour(Rgb colour, int tolerance = 3);

// The patches at least `min_width` × `min_height` pixels large of pixels
// close to `colour`: a page's buttons of that fill.
std::vector<Shape> find_buttons(const ScreenImage& image, Rgb colour, int min_width = 40,
                                int min_height = 20);

}  // namespace wexen::test::e2e
