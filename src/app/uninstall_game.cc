#include <filesystem>

#include "app/handlers.h"
#include "install/job_registry.h"
#include "library/game_paths.h"
#include "library/library_records.h"
#include "library/validate_id.h"
#include "platform/file_tree.h"

namespace wexen::app::handlers {

Answer uninstall_game(const AppServices& app, const CommandArgs& args) {
  Shared& shared = *app.shared;
  const std::string& game_id = args.text("gameId");
  WEXEN_TRY_STATUS(library::validate_id(game_id, "game id"));

  if (install::has_active_install(shared.jobs, game_id)) return fail("Cancel the install first");

  // A game that is not in the library is no error: a leftover folder still
  // goes and the library file is still rewritten.
  const auto folder = library::game_dir(shared.data_dir, game_id);
  if (!folder) return fail(folder.error());
  if (auto removed = platform::remove_tree(*folder); !removed) {
    return fail("Could not remove the game: " + removed.error());
  }

  // The job entry goes under the library lock, after the save, in the lock
  // order library then registry.
  if (auto saved = library::forget_game(
          shared.library, game_id, [&] { install::remove_install_entry(shared.jobs, game_id); });
      !saved) {
    return fail(saved.error());
  }
  return nullptr;
}

}  // namespace wexen::app::handlers
