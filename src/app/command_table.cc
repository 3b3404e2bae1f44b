#include "app/command_table.h"

#include "app/command_entry.h"
#include "app/handlers.h"

namespace wexen::app {
namespace {

constexpr ArgumentKey kGameId{"gameId", ArgType::text, true};

const std::vector<CommandEntry>& table() {
  static const std::vector<CommandEntry> commands = {
      {"install_game",
       {kGameId,
        {"slug", ArgType::text, true},
        {"title", ArgType::text, true},
        {"version", ArgType::text, true},
        {"url", ArgType::text, true},
        {"size", ArgType::unsigned_integer, false},
        {"sha256", ArgType::text, false},
        {"launch", ArgType::text, false}},
       handlers::install_game,
       kStorePages},
      {"cancel_install", {kGameId}, handlers::cancel_install, kStorePages},
      {"install_status", {{"gameId", ArgType::text, false}}, handlers::install_status, kStorePages},
      {"installed_games", {}, handlers::installed_games, kStorePages},
      {"launch_game", {kGameId}, handlers::launch_game, kStorePages},
      {"reveal_game", {kGameId}, handlers::reveal_game, kStorePages},
      {"uninstall_game", {kGameId}, handlers::uninstall_game, kStorePages},
      {"desktop_info", {}, handlers::desktop_info, kStorePages},
      {"check_app_update", {}, handlers::check_app_update, kStorePages},
      {"install_app_update", {}, handlers::install_app_update, kStorePages},
  };
  return commands;
}

}  // namespace

std::span<const CommandEntry> command_table() {
  return table();
}

const CommandEntry* find_command(std::string_view name) {
  for (const CommandEntry& entry : table()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

Result<std::string> call_command(const AppServices& app, std::string_view command,
                                 const nlohmann::json& args) {
  const CommandEntry* entry = find_command(command);
  if (entry == nullptr) return fail("unknown command `" + std::string(command) + "`");
  WEXEN_TRY(decoded, decode_args(entry->name, entry->args, args));
  // The shell's thread must survive whatever a command meets (a thread that
  // cannot be created, memory running out): the page gets the text instead.
  try {
    WEXEN_TRY(answer, entry->handler(app, *decoded));
    // Texts from the disk (paths, messages) may hold bytes that are not
    // UTF-8; they become U+FFFD rather than failing the whole answer.
    return answer->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

}  // namespace wexen::app
