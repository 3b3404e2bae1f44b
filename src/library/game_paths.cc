#include "library/game_paths.h"

#include "library/validate_id.h"

namespace wexen::library {

Result<std::filesystem::path> game_dir(const std::filesystem::path& data_dir,
                                       std::string_view game_id) {
  if (auto valid = validate_id(game_id, "game id"); !valid) return fail(valid.error());
  return data_dir / "games" / game_id;
}

Result<std::filesystem::path> install_dir(const std::filesystem::path& data_dir,
                                          const InstalledGame& record) {
  auto folder = game_dir(data_dir, record.game_id);
  if (!folder) return folder;
  if (auto valid = validate_id(record.version, "version"); !valid) return fail(valid.error());
  return *folder / record.version;
}

}  // namespace wexen::library
