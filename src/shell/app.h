#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/command_table.h"
#include "app/manifest.h"
#include "app/outside_openings.h"
#include "app/shared.h"
#include "base/settings.h"
#include "platform/opener.h"
#include "platform/single_instance.h"
#include "shell/window_state.h"

namespace wexen::shell {

class WindowEvents;

// The running application: what the plug-ins, the start-up hook, the window
// and the bridge share. One lives for the whole process and is never freed,
// so background tasks may hold a plain pointer to it.
struct App {
  Settings settings;
  wexen::app::Manifest manifest;
  // Plug-ins, in the order in which they are set up.
  std::unique_ptr<platform::InstanceGuard> instance_guard;
  std::unique_ptr<WindowStateStore> window_state;
  std::shared_ptr<platform::Opener> opener;
  update::UpdaterSettings updater;
  // Registered by the start-up hook.
  std::shared_ptr<wexen::app::Shared> shared;
  std::shared_ptr<WindowEvents> events;
  // The program's own command line and program file (read at start: an
  // update replaces the file), for the restart service.
  std::vector<std::string> command_line;
  std::filesystem::path program_path;
  // The window labelled "main" and its web view, once built.
  GtkWindow* main_window = nullptr;
  WebKitWebView* main_view = nullptr;
  // Counts the documents the main view has committed to, so that an answer
  // is handed back only while the document that asked is still shown. UI
  // thread only.
  std::uint64_t shown_document = 0;
  // What the player's presses allow the window to open outside. UI thread
  // only.
  wexen::app::OutsideOpenings outside_openings;
  // The main window's web view while the window is not built yet (one
  // reference), made ahead so that its processes start early.
  WebKitWebView* prepared_view = nullptr;

  // What a command reaches of the application.
  wexen::app::AppServices services() const;
};

}  // namespace wexen::shell
