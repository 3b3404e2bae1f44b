#include "app/handlers.h"
#include "install/install_progress_json.h"
#include "install/job_registry.h"

namespace wexen::app::handlers {

Answer cancel_install(const AppServices& app, const CommandArgs& args) {
  install::cancel_install(app.shared->jobs, args.text("gameId"));
  return nullptr;
}

// Always an array, also for a single game or none.
Answer install_status(const AppServices& app, const CommandArgs& args) {
  const auto game_id = args.optional_text("gameId");
  auto list = nlohmann::ordered_json::array();
  for (const install::InstallProgress& progress : install::install_status(
           app.shared->jobs, game_id ? std::optional<std::string_view>(*game_id) : std::nullopt)) {
    list.push_back(install::install_progress_value(progress));
  }
  return list;
}

}  // namespace wexen::app::handlers
