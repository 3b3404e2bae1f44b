#include <gtest/gtest.h>

#include <string>

#include "library/game_paths.h"
#include "library/validate_id.h"

namespace wexen::library {
namespace {

TEST(ValidateId, IdentifierRule) {
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {std::string(128, 'a'), true},
      {std::string(129, 'a'), false},
      {"", false},
      {"a", true},
      {"Game-1.2_beta+7", true},
      {"+-._", true},
      {".hidden", false},
      {".", false},
      {"..", false},
      {"a.", true},
      {"has space", false},
      {"a/b", false},
      {"a\\b", false},
      {"c:", false},
      {"caf\u00e9", false},
      {"\u30b2\u30fc\u30e0", false},
      {std::string("a\0b", 3), false},
      {"a\tb", false},
      {"a*b", false},
  };
  for (const Case& c : cases) {
    const Status result = library::validate_id(c.text, "slug");
    EXPECT_EQ(result.has_value(), c.accepted) << c.text;
    if (!result) {
      EXPECT_EQ(result.error(), "Invalid slug") << c.text;
    }
  }
}

TEST(ValidateId, LabelNamesTheText) {
  EXPECT_EQ(library::validate_id("a b", "game id").error(), "Invalid game id");
  EXPECT_EQ(library::validate_id("", "version").error(), "Invalid version");
}

// The identifier types apply the rule once, with their own labels.
TEST(ValidateId, IdentifierTypes) {
  EXPECT_EQ(GameId::make("g-1")->str(), "g-1");
  EXPECT_EQ(Version::make("2.0")->str(), "2.0");
  EXPECT_EQ(GameId::make("../g").error(), "Invalid game id");
  EXPECT_EQ(Version::make(".hidden").error(), "Invalid version");
  EXPECT_EQ(GameId::make(std::string(129, 'a')).error(), "Invalid game id");
}

TEST(GamePaths, OnlyJoin) {
  const library::InstalledGame record{"g-1", "s", "t", "2.0",       "/elsewhere",
                                      "run", 0,   0,   std::nullopt};
  const GameId id = *GameId::make("g-1");
  EXPECT_EQ(games_dir("/data"), "/data/games");
  EXPECT_EQ(game_dir("/data", id), "/data/games/g-1");
  EXPECT_EQ(install_dir("/data", id, *Version::make("2.0")), "/data/games/g-1/2.0");
  EXPECT_EQ(staging_dir("/data", id), "/data/games/g-1/.staging");
  EXPECT_EQ(partial_download("/data", id), "/data/tmp/g-1.part");
  EXPECT_EQ(install_dir("/data", record), "/data/games/g-1/2.0");
}

// A hand-edited record can hold any text; none that breaks the identifier
// rule becomes part of a path.
TEST(GamePaths, RefuseNamesThatBreakTheIdentifierRule) {
  struct Case {
    std::string game_id;
    std::string version;
    std::string error;
  };
  const Case cases[] = {
      {"../../outside", "1.0", "Invalid game id"},
      {"/outside", "1.0", "Invalid game id"},
      {"..", "1.0", "Invalid game id"},
      {"", "1.0", "Invalid game id"},
      {"g", "../../../outside", "Invalid version"},
      {"g", "..", "Invalid version"},
      {"g", "a/b", "Invalid version"},
      {"g", "", "Invalid version"},
      {"..", "..", "Invalid game id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game_id + " " + c.version);
    const InstalledGame record{c.game_id, "s", "t", c.version, "", "run", 0, 0, std::nullopt};
    EXPECT_EQ(install_dir("/data", record).error(), c.error);
  }
}

}  // namespace
}  // namespace wexen::library
