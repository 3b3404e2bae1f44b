#include "support/library/printers.h"

#include <gtest/gtest.h>

namespace wexen::library {

void PrintTo(const InstalledGame& game, std::ostream* out) {
  *out << "{gameId " << ::testing::PrintToString(game.game_id) << ", slug "
       << ::testing::PrintToString(game.slug) << ", title " << ::testing::PrintToString(game.title)
       << ", version " << ::testing::PrintToString(game.version) << ", installDir "
       << ::testing::PrintToString(game.install_dir) << ", launch "
       << ::testing::PrintToString(game.launch) << ", sizeOnDisk " << game.size_on_disk
       << ", installedAt " << game.installed_at << ", lastPlayed "
       << (game.last_played ? std::to_string(*game.last_played) : "absent") << "}";
}

}  // namespace wexen::library
