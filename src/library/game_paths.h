#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "library/installed_game.h"

namespace wexen::library {

// The folders of a game. Both only join and touch no file, but the texts they
// join must pass the identifier rule: a record of a hand-edited library.json
// can hold anything, and no such text may name a folder outside "games".

// The game folder: data folder / "games" / game id. Fails with "Invalid game id".
Result<std::filesystem::path> game_dir(const std::filesystem::path& data_dir,
                                       std::string_view game_id);

// The install folder: data folder / "games" / gameId / version. Every file
// operation recomputes it rather than trusting the record's installDir text.
// Fails with "Invalid game id" or "Invalid version".
Result<std::filesystem::path> install_dir(const std::filesystem::path& data_dir,
                                          const InstalledGame& record);

}  // namespace wexen::library
