#pragma once

#include <filesystem>
#include <string_view>

#include "library/installed_game.h"

namespace wexen::library {

// The game folder: data folder / "games" / game id. Only joins; touches no file.
std::filesystem::path game_dir(const std::filesystem::path& data_dir, std::string_view game_id);

// The install folder: data folder / "games" / gameId / version. Every file
// operation recomputes it rather than trusting the record's installDir text.
std::filesystem::path install_dir(const std::filesystem::path& data_dir,
                                  const InstalledGame& record);

}  // namespace wexen::library
