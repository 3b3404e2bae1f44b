#include <filesystem>

#include "app/handlers.h"
#include "install/launch_path.h"
#include "library/game_paths.h"
#include "library/library_records.h"
#include "platform/detached_process.h"
#include "platform/path_text.h"

namespace wexen::app::handlers {
namespace {

constexpr const char* kMissing = "The game files are missing";

// True when every component of `folder` leads the components of `path`:
// compared whole, so "/games/a" does not contain "/games/ab/x".
bool lies_inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (p == path.end() || *f != *p) return false;
  }
  return p != path.end();
}

}  // namespace

Answer launch_game(const AppServices& app, const CommandArgs& args) {
  Shared& shared = *app.shared;
  const std::string& game_id = args.text("gameId");
  WEXEN_TRY(record, library::find_installed(shared.library, game_id));

  const auto install_folder = library::install_dir(shared.data_dir, *record);
  if (!install_folder) return fail(kMissing);
  auto folder = platform::final_path(*install_folder);
  if (!folder) return fail(kMissing);

  auto launch = install::normalize_launch_path(record->launch);
  if (!launch) return fail("Invalid launch path");

  std::filesystem::path program_path = *folder;
  for (const auto& piece : platform::path_from_utf8(*launch)) program_path /= piece;
  auto program = platform::final_path(program_path);
  if (!program) return fail(kMissing);

  if (!lies_inside(*folder, *program)) return fail("Refusing to launch outside the install folder");

  // The start walks the resolved path again refusing any link on the way, so a
  // folder or file swapped for a link after the check above cannot redirect it.
  if (auto started = platform::start_detached_resolved(*program); !started) {
    return fail("Could not start the game: " + started.error());
  }

  // The game runs; a failed save only leaves the new time in memory.
  (void)library::mark_played(shared.library, game_id);
  return nullptr;
}

}  // namespace wexen::app::handlers
