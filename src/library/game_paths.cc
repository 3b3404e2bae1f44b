#include "library/game_paths.h"

namespace wexen::library {

std::filesystem::path game_dir(const std::filesystem::path& data_dir, std::string_view game_id) {
  return data_dir / "games" / game_id;
}

std::filesystem::path install_dir(const std::filesystem::path& data_dir,
                                  const InstalledGame& record) {
  return game_dir(data_dir, record.game_id) / record.version;
}

}  // namespace wexen::library
