#include "support/library/sample_games.h"

#include <cstdint>
#include <limits>

namespace wexen::test {

library::LibraryMap golden_games() {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  library::LibraryMap games;
  games["abc"] = {"other-id", "abc", "Abc", "3", "/d/games/abc/3", "abc", 42, 1, kMax};
  games["ab"] = {"ab",
                 "ab",
                 "",
                 "0.1",
                 "C:\\Users\\p\\AppData\\Roaming\\example.wexen.store\\games\\ab\\0.1",
                 "ab.exe",
                 kMax,
                 1712345678,
                 0};
  games["a"] = {"a",
                "a_1",
                "Say \"hi\" \\ o/\b\t\n\f\r\x01\x1f\x7f \u00dcn\u00efc\u00f8d\u00e9 "
                "\u30b2\u30fc\u30e0",
                "2+build.7",
                "/data/games/a/2+build.7",
                "Game Files/run.sh",
                0,
                0,
                std::nullopt};
  games["B"] = {"B",
                "bee-game",
                "Bee",
                "1.0.0",
                "/home/p/.local/share/example.wexen.store/games/B/1.0.0",
                "bin/bee",
                1,
                1700000000,
                1700000500};
  return games;
}

library::InstalledGame sample_game(const std::string& id) {
  return {id,  id + "-slug", "Title of " + id, "1.0", "/old/place/" + id, "run.sh",
          100, 1000,         std::nullopt};
}

}  // namespace wexen::test
