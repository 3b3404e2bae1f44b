#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/manifest.h"
#include "app/shared.h"
#include "base/event_sink.h"
#include "base/settings.h"
#include "platform/opener.h"
#include "platform/single_instance.h"
#include "update/updater_settings.h"

namespace wexen::app {

// The running launcher as every shell holds it: what start-up sets up, in
// its order, and what the commands reach. One lives for the whole process
// and is never freed, so background tasks may hold a plain pointer to it.
struct Launcher {
  Settings settings;
  Manifest manifest;
  // Set up by start-up, in this order.
  std::unique_ptr<platform::InstanceGuard> instance_guard;
  std::filesystem::path placements_file;  // empty: placements are not kept
  std::shared_ptr<platform::Opener> opener;
  update::UpdaterSettings updater;
  // Set by the start-up hook.
  std::shared_ptr<Shared> shared;
  std::shared_ptr<EventSink> events;
  // The program's own command line and program file (read at start: an
  // update replaces the file), for the restart after an update.
  std::vector<std::string> command_line;
  std::filesystem::path program_path;

  // What a command reaches of the application.
  AppServices services() const;
};

}  // namespace wexen::app
