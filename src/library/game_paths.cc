#include "library/game_paths.h"

#include "library/validate_id.h"
#include "platform/path_text.h"

namespace wexen::library {

Result<std::filesystem::path> game_dir(const std::filesystem::path& data_dir,
                                       std::string_view game_id) {
  WEXEN_TRY_STATUS(validate_id(game_id, "game id"));
  return data_dir / "games" / platform::path_from_utf8(game_id);
}

Result<std::filesystem::path> install_dir(const std::filesystem::path& data_dir,
                                          const InstalledGame& record) {
  WEXEN_TRY(folder, game_dir(data_dir, record.game_id));
  WEXEN_TRY_STATUS(validate_id(record.version, "version"));
  return *folder / platform::path_from_utf8(record.version);
}

}  // namespace wexen::library
