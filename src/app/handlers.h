#pragma once

#include <nlohmann/json.hpp>

#include "app/command_args.h"
#include "app/command_table.h"
#include "base/result.h"

namespace wexen::app::handlers {

// One function per command; arguments arrive decoded and typed.
using Answer = Result<nlohmann::ordered_json>;

Answer install_game(const AppServices& app, const CommandArgs& args);
Answer cancel_install(const AppServices& app, const CommandArgs& args);
Answer install_status(const AppServices& app, const CommandArgs& args);
Answer installed_games(const AppServices& app, const CommandArgs& args);
Answer launch_game(const AppServices& app, const CommandArgs& args);
Answer reveal_game(const AppServices& app, const CommandArgs& args);
Answer uninstall_game(const AppServices& app, const CommandArgs& args);
Answer desktop_info(const AppServices& app, const CommandArgs& args);
Answer check_app_update(const AppServices& app, const CommandArgs& args);
Answer install_app_update(const AppServices& app, const CommandArgs& args);

}  // namespace wexen::app::handlers
