#include <filesystem>
#include <string>

#include "app/handlers.h"
#include "install/job_registry.h"
#include "library/game_id.h"
#include "library/game_paths.h"
#include "library/library_records.h"
#include "platform/file_tree.h"

namespace wexen::app::handlers {

Answer uninstall_game(const AppServices& app, const CommandArgs& args) {
  Shared& shared = *app.shared;
  WEXEN_TRY(id, library::GameId::make(args.text("gameId")));
  const std::string& game_id = id->str();
  const std::filesystem::path folder = library::game_dir(shared.data_dir, *id);

  // From here until the answer no install of the game may start: it would
  // write into the folder being deleted.
  WEXEN_TRY(start, install::begin_uninstall(shared.jobs, game_id));
  // Another uninstall of the game is under way; the game is going, as asked.
  if (start->already_going) return nullptr;
  const struct EndUninstall {
    install::JobRegistry& jobs;
    const std::string& game_id;
    ~EndUninstall() { install::end_uninstall(jobs, game_id); }
  } end_uninstall{shared.jobs, game_id};

  // A game that is not in the library is no error: a leftover folder still
  // goes and the library file is still rewritten.
  if (auto removed = platform::remove_tree(folder); !removed) {
    return fail("Could not remove the game: " + removed.error());
  }

  // The job entry goes under the library lock, after the save, in the lock
  // order library then registry; only the finished job seen above.
  WEXEN_TRY_STATUS(library::forget_game(shared.library, game_id, [&] {
    if (start->finished_job)
      install::remove_install_entry(shared.jobs, game_id, *start->finished_job);
  }));
  return nullptr;
}

}  // namespace wexen::app::handlers
