#include "library/library_records.h"

#include <filesystem>
#include <mutex>
#include <string>

#include "library/game_paths.h"
#include "library/save_library.h"
#include "library/validate_id.h"
#include "platform/clock.h"
#include "platform/path_text.h"
#include "text/utf8.h"

namespace wexen::library {

Result<InstalledGame> find_installed(Library& library, std::string_view game_id) {
  WEXEN_TRY_STATUS(validate_id(game_id, "game id"));
  std::lock_guard lock(library.mutex);
  const auto found = library.games.find(std::string(game_id));
  if (found == library.games.end()) return fail("This game is not installed");
  return found->second;
}

std::vector<InstalledGame> list_installed(Library& library) {
  std::vector<InstalledGame> listed;
  std::lock_guard lock(library.mutex);
  for (const auto& [key, record] : library.games) {
    // A record whose names cannot make a path has no folder to list.
    const auto folder = install_dir(library.data_dir, record);
    if (!folder) continue;
    std::error_code error;
    const auto status = std::filesystem::status(*folder, error);
    if (error || !std::filesystem::exists(status)) continue;
    InstalledGame copy = record;
    copy.install_dir = text::utf8_with_replacement(platform::utf8_from_path(*folder));
    listed.push_back(std::move(copy));
  }
  return listed;
}

Status record_install(Library& library, InstalledGame record) {
  std::lock_guard lock(library.mutex);
  std::string key = record.game_id;
  library.games.insert_or_assign(std::move(key), std::move(record));
  return save_library(library.data_dir, library.games);
}

Status mark_played(Library& library, std::string_view game_id) {
  std::lock_guard lock(library.mutex);
  const auto found = library.games.find(std::string(game_id));
  if (found != library.games.end()) found->second.last_played = platform::now_secs();
  return save_library(library.data_dir, library.games);
}

Status forget_game(Library& library, std::string_view game_id,
                   const std::function<void()>& then_while_locked) {
  std::lock_guard lock(library.mutex);
  library.games.erase(std::string(game_id));
  if (auto saved = save_library(library.data_dir, library.games); !saved) return saved;
  if (then_while_locked) then_while_locked();
  return {};
}

}  // namespace wexen::library
