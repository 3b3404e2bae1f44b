#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library/library_reader.h"
#include "library/library_writer.h"
#include "support/file_contents.h"
#include "support/library/sample_games.h"

namespace wexen::library {
namespace {

std::string read_fixture(const std::string& name) {
  return test::read_file(std::filesystem::path(WEXEN_SOURCE_DIR) / "tests/unit/library/fixtures" /
                         name);
}

TEST(LibraryText, MatchesTheGoldenFileByteForByte) {
  const std::string expected = read_fixture("library_golden.json");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(library::library_text(test::golden_games()), expected);
}

TEST(LibraryText, GoldenFileReadsBackAsTheSameLibrary) {
  EXPECT_EQ(library::parse_library(read_fixture("library_golden.json")), test::golden_games());
}

TEST(LibraryText, EmptyLibraryIsThreeLines) {
  EXPECT_EQ(library::library_text({}), "{\n  \"games\": {}\n}");
}

// Raw path bytes that are not UTF-8 would make the whole file unreadable at
// the next start; they are written as U+FFFD instead.
TEST(LibraryText, InvalidUtf8IsWrittenAsReplacementCharacter) {
  library::LibraryMap games = {{"g", test::sample_game("g")}};
  games["g"].install_dir = "/home/j\xE9r\xF4me/games";
  const auto read_back = library::parse_library(library::library_text(games));
  ASSERT_TRUE(read_back.has_value());
  EXPECT_EQ(read_back->at("g").install_dir, "/home/j\uFFFDr\uFFFDme/games");
}

TEST(InstalledGameJson, MembersInRecordOrderWithNullLastPlayed) {
  library::InstalledGame game = test::golden_games().at("a");
  game.title = "Tab\there \"q\" \x01\x7f \u00dc";
  EXPECT_EQ(to_json(game).dump(),
            "{\"gameId\":\"a\",\"slug\":\"a_1\",\"title\":\"Tab\\there \\\"q\\\" \\u0001\x7f "
            "\u00dc\",\"version\":\"2+build.7\",\"installDir\":\"/data/games/a/2+build.7\","
            "\"launch\":\"Game Files/run.sh\",\"sizeOnDisk\":0,\"installedAt\":0,"
            "\"lastPlayed\":null}");
  game.last_played = 18446744073709551615u;
  EXPECT_EQ(to_json(game)["lastPlayed"].dump(), "18446744073709551615");
}

}  // namespace
}  // namespace wexen::library
