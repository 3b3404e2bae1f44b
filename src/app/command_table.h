#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shared.h"
#include "base/event_sink.h"
#include "base/result.h"
#include "base/settings.h"
#include "install/download_archive.h"
#include "update/installer_runner.h"
#include "update/update_http.h"
#include "update/updater_settings.h"

namespace wexen::platform {
class Opener;
}

namespace wexen::app {

// What a command reaches of the running launcher besides the page's
// arguments: the shell's application handle as the core sees it.
struct AppServices {
  std::shared_ptr<Shared> shared;
  std::shared_ptr<EventSink> events;
  std::shared_ptr<platform::Opener> opener;
  Settings settings;
  // How downloads reach their servers; tests trust their own CA and send the
  // built-in hosts to loopback servers, the launcher leaves both empty.
  install::DownloadOptions download;
  update::UpdaterSettings updater = update::builtin_updater_settings(builtin_settings());
  update::UpdateHttpOptions update_http;
  std::shared_ptr<update::InstallerRunner> installer_runner;
  // After an installed self-update: starts the updated launcher / ends the
  // process (exit code 0) / restarts it.
  std::function<Status()> start_updated;
  std::function<void()> exit_for_update;
  std::function<void()> restart;
};

// Runs one command of the table with the page's JSON arguments object.
// Success: the JSON text of the result ("null" when there is none).
// Failure: the message string alone. Blocking; the shell calls it off the
// UI thread.
Result<std::string> call_command(const AppServices& app, std::string_view command,
                                 const nlohmann::json& args);

}  // namespace wexen::app
