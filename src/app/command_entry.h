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

// One row of the command table.
struct CommandEntry {
  std::string_view name;
  std::vector<ArgumentKey> args;
  CommandHandler handler;
};

// The ten commands that pages may call, in a fixed order.
std::span<const CommandEntry> command_table();

const CommandEntry* find_command(std::string_view name);

}  // namespace wexen::app
