#include "app/handlers.h"
#include "library/library_records.h"
#include "library/library_writer.h"

namespace wexen::app::handlers {

Answer installed_games(const AppServices& app, const CommandArgs&) {
  auto games = nlohmann::ordered_json::array();
  for (const library::InstalledGame& game : library::list_installed(app.shared->library))
    games.push_back(to_json(game));
  return games;
}

}  // namespace wexen::app::handlers
