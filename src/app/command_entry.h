#pragma once

#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_args.h"
#include "app/command_table.h"
#include "base/result.h"

namespace wexen::app {

using CommandHandler = Result<nlohmann::ordered_json> (*)(const AppServices&, const CommandArgs&);

// Which pages of the main window may call a command. Every kind named here
// becomes a grant (command_grants.h).
struct CommandCallers {
  bool own_pages;  // the pages the shell serves from inside the program
  bool store;      // the store site over https, any path
  bool local_dev;  // plain http on localhost and 127.0.0.1, any port
};

// The pages of the store, wherever they come from: every command's callers.
inline constexpr CommandCallers kStorePages{true, true, true};

// One row of the command table: everything about a command lives here, so
// that a command cannot exist without its grant.
struct CommandEntry {
  CommandEntry(std::string_view name, std::vector<ArgumentKey> args, CommandHandler handler,
               CommandCallers callers)
      : name(name), args(std::move(args)), handler(handler), callers(callers) {}

  std::string_view name;
  std::vector<ArgumentKey> args;
  CommandHandler handler;
  CommandCallers callers;
};

// The ten commands that pages may call, in a fixed order.
std::span<const CommandEntry> command_table();

const CommandEntry* find_command(std::string_view name);

}  // namespace wexen::app
