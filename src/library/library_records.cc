#include "library/library_records.h"

#include <filesystem>
#include <mutex>
#include <string>

#include "library/game_paths.h"
#include "library/save_library.h"
#include "text/utf8.h"
#include "library/validate_id.h"
#include "platform/clock.h"

namespace wexen {

Result<InstalledGame> find_installed(Shared& shared, std::string_view game_id) {
  if (auto valid = validate_id(game_id, "game id"); !valid) return fail(valid.error());
  std::lock_guard lock(shared.library.mutex);
  const auto found = shared.library.games.find(std::string(game_id));
  if (found == shared.library.games.end()) return fail("This game is not installed");
  return found->second;
}

std::vector<InstalledGame> list_installed(Shared& shared) {
  std::vector<InstalledGame> listed;
  std::lock_guard lock(shared.library.mutex);
  for (const auto& [key, record] : shared.library.games) {
    const std::filesystem::path folder = install_dir(shared.data_dir, record);
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (error || !std::filesystem::exists(status)) continue;
    InstalledGame copy = record;
    copy.install_dir = text::utf8_with_replacement(folder.string());
    listed.push_back(std::move(copy));
  }
  return listed;
}

Status record_install(Shared& shared, InstalledGame record) {
  std::lock_guard lock(shared.library.mutex);
  std::string key = record.game_id;
  shared.library.games.insert_or_assign(std::move(key), std::move(record));
  return save_library(shared.data_dir, shared.library.games);
}

Status mark_played(Shared& shared, std::string_view game_id) {
  std::lock_guard lock(shared.library.mutex);
  const auto found = shared.library.games.find(std::string(game_id));
  if (found != shared.library.games.end()) found->second.last_played = platform::now_secs();
  return save_library(shared.data_dir, shared.library.games);
}

Status forget_game(Shared& shared, std::string_view game_id,
                   const std::function<void()>& then_while_locked) {
  std::lock_guard lock(shared.library.mutex);
  shared.library.games.erase(std::string(game_id));
  if (auto saved = save_library(shared.data_dir, shared.library.games); !saved) return saved;
  if (then_while_locked) then_while_locked();
  return {};
}

}  // namespace wexen
