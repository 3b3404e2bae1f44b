#include <filesystem>

#include "app/handlers.h"
#include "library/game_paths.h"
#include "library/library_records.h"
#include "platform/opener.h"

namespace wexen::app::handlers {

Answer reveal_game(const AppServices& app, const CommandArgs& args) {
  Shared& shared = *app.shared;
  WEXEN_TRY(record, library::find_installed(shared.library, args.text("gameId")));

  const auto folder = library::install_dir(shared.data_dir, *record);
  std::error_code error;
  if (!folder || !std::filesystem::exists(*folder, error)) {
    return fail("The game files are missing");
  }

  WEXEN_TRY_STATUS(app.opener->reveal(*folder));
  return nullptr;
}

}  // namespace wexen::app::handlers
