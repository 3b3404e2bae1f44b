#pragma once

#include <cstdint>
#include <string_view>

namespace wexen::app {

// The main window as every shell builds it; its title is the manifest's
// product name.
struct MainWindowFacts {
  std::string_view label = "main";
  // Inner sizes in logical pixels.
  int width = 1280;
  int height = 800;
  int min_width = 1024;
  int min_height = 640;
  // 0B0A10, the offline page's background, on the window and its web view:
  // no white flash before a page paints.
  std::uint8_t red = 11, green = 10, blue = 16;
};

inline constexpr MainWindowFacts kMainWindow{};

// Why a shell builds no second main window.
inline constexpr std::string_view kMainWindowExists = "a window labelled main already exists";

}  // namespace wexen::app
