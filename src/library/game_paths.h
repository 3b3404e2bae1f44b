#pragma once

#include <filesystem>

#include "base/result.h"
#include "library/game_id.h"
#include "library/installed_game.h"

namespace wexen::library {

// Where a game's files lie in the data folder: the one place that builds
// these paths. They only join and touch no file; the names they join are
// identifiers (game_id.h), so none can lead outside its folder.

// data folder / "games": the root of all game folders.
std::filesystem::path games_dir(const std::filesystem::path& data_dir);

// data folder / "games" / game id: everything kept for one game.
std::filesystem::path game_dir(const std::filesystem::path& data_dir, const GameId& game_id);

// data folder / "games" / game id / version: the installed files.
std::filesystem::path install_dir(const std::filesystem::path& data_dir, const GameId& game_id,
                                  const Version& version);

// data folder / "games" / game id / ".staging": where an install unpacks
// before it moves into place. The leading dot keeps it apart from every
// install folder, since no version begins with one.
std::filesystem::path staging_dir(const std::filesystem::path& data_dir, const GameId& game_id);

// data folder / "tmp" / (game id + ".part"): the game's one partial download.
std::filesystem::path partial_download(const std::filesystem::path& data_dir,
                                       const GameId& game_id);

// The install folder of a record. A record of a hand-edited library.json can
// hold anything, so its texts are checked here: fails with "Invalid game id"
// or "Invalid version". Every file operation recomputes this rather than
// trusting the record's installDir text.
Result<std::filesystem::path> install_dir(const std::filesystem::path& data_dir,
                                          const InstalledGame& record);

}  // namespace wexen::library
