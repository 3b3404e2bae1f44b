#include "support/e2e/screen_shapes.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "support/e2e/child_process.h"

namespace wexen::test::e2e {

std::optional<ScreenImage> load_screen_image(const std::filesystem::path& png) {
  // Binary PPM: "P6", width, height, maximum value, one white-space byte,
  // then three bytes a pixel.
  const RunResult converted = run_program({"convert", png.string(), "-depth", "8", "ppm:-"});
  if (converted.exit_code != 0) return std::nullopt;
  std::istringstream in(converted.output);
  std::string magic;
  int max_value = 0;
  ScreenImage image;
  in >> magic >> image.width >> image.height >> max_value;
  if (magic != "P6" || image.width <= 0 || image.height <= 0 || max_value != 255) {
    return std::nullopt;
  }
  in.get();
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  if (converted.output.size() < start + count * 3) return std::nullopt;
  image.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* p = converted.output.data() + start + i * 3;
    image.pixels[i] = {static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                       static_cast<std::uint8_t>(p[2])};
  }
  return image;
}

std::vector<Shape> find_shapes(const ScreenImage& image, const std::function<bool(Rgb)>& wanted) {
  const int w = image.width;
  const int h = image.height;
  std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
  std::vector<Shape> shapes;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t index = static_cast<std::size_t>(y) * w + x;
      if (seen[index] || !wanted(image.pixels[index])) continue;
      seen[index] = 1;
      int left = x, right = x, top = y, bottom = y, pixels = 0;
      stack.assign(1, {x, y});
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        ++pixels;
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx;
            const int ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const std::size_t next = static_cast<std::size_t>(ny) * w + nx;
            if (seen[next] || !wanted(image.pixels[next])) continue;
            seen[next] = 1;
            stack.push_back({nx, ny});
          }
        }
      }
      shapes.push_back({left, top, right - left + 1, bottom - top + 1, pixels});
    }
  }
  std::sort(shapes.begin(), shapes.end(),
            [](const Shape& a, const Shape& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return shapes;
}

std::function<bool(Rgb)> near_colour(Rgb colour, int tolerance) {
  return [colour, tolerance](Rgb pixel) {
    return std::abs(pixel.red - colour.red) <= tolerance &&
           std::abs(pixel.green - colour.green) <= tolerance &&
           std::abs(pixel.blue - colour.blue) <= tolerance;
  };
}

std::vector<Shape> find_buttons(const ScreenImage& image, Rgb colour, int min_width,
                                int min_height) {
  std::vector<Shape> buttons;
  for (const Shape& shape : find_shapes(image, near_colour(colour))) {
    if (shape.width >= min_width && shape.height >= min_height) buttons.push_back(shape);
  }
  return buttons;
}

}  // namespace wexen::test::e2e
