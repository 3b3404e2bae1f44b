#pragma once

#include <filesystem>
#include <string_view>

namespace wexen::install {

// Removes every entry of the game folder whose name differs from `keep`
// (earlier versions, a leftover staging folder): folders with their
// contents, anything else as a single file. Names are compared exactly.
// Failures are ignored; a leftover is harmless and goes next time.
void prune_game_folder(const std::filesystem::path& game_folder, std::string_view keep);

}  // namespace wexen::install
