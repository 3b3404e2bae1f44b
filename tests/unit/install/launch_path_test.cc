#include "install/launch_path.h"

#include <gtest/gtest.h>

#include <string>

namespace wexen::install {
namespace {

TEST(NormalizeLaunchPath, KeepsPlainNamesAndRefusesTheRest) {
  struct Case {
    std::string input;
    std::string expected;  // empty: refused
  };
  const Case cases[] = {
      {"game.exe", "game.exe"},
      {"bin/./game.exe", "bin/game.exe"},
      {"game.exe/", "game.exe"},
      {"./bin//game.exe", "bin/game.exe"},
      {"Game Folder/Start Game.exe", "Game Folder/Start Game.exe"},
      {"", ""},
      {".", ""},
      {"./", ""},
      {"/game.exe", ""},
      {"bin\\game.exe", ""},
      {std::string("game\0.exe", 9), ""},
      {"../game.exe", ""},
      {"bin/../game.exe", ""},
      {"C:game.exe", ""},
      {"C:/game.exe", ""},
      {"bin/C:", "bin/C:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto result = normalize_launch_path(c.input);
    if (c.expected.empty()) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), "Invalid launch path");
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(*result, c.expected);
    }
  }
}

}  // namespace
}  // namespace wexen::install
