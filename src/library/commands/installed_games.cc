#include "library/commands/handlers.h"
#include "library/library_records.h"
#include "library/library_writer.h"

namespace wexen::handlers {

Answer installed_games(const AppServices& app, const CommandArgs&) {
  auto games = nlohmann::ordered_json::array();
  for (const InstalledGame& game : list_installed(*app.shared)) games.push_back(to_json(game));
  return games;
}

}  // namespace wexen::handlers
