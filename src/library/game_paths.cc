#include "library/game_paths.h"

#include <string>

#include "platform/path_text.h"

namespace wexen::library {

std::filesystem::path games_dir(const std::filesystem::path& data_dir) {
  return data_dir / "games";
}

std::filesystem::path game_dir(const std::filesystem::path& data_dir, const GameId& game_id) {
  return games_dir(data_dir) / platform::path_from_utf8(game_id.str());
}

std::filesystem::path install_dir(const std::filesystem::path& data_dir, const GameId& game_id,
                                  const Version& version) {
  return game_dir(data_dir, game_id) / platform::path_from_utf8(version.str());
}

std::filesystem::path staging_dir(const std::filesystem::path& data_dir, const GameId& game_id) {
  return game_dir(data_dir, game_id) / ".staging";
}

std::filesystem::path partial_download(const std::filesystem::path& data_dir,
                                       const GameId& game_id) {
  return data_dir / "tmp" / platform::path_from_utf8(game_id.str() + ".part");
}

Result<std::filesystem::path> install_dir(const std::filesystem::path& data_dir,
                                          const InstalledGame& record) {
  WEXEN_TRY(game_id, GameId::make(record.game_id));
  WEXEN_TRY(version, Version::make(record.version));
  return install_dir(data_dir, *game_id, *version);
}

}  // namespace wexen::library
