// windows.h before every other Windows header.
#include <windows.h>

#include <string>

#include "base/settings.h"
#include "shell/win32/console_options.h"
#include "shell/win32/main_window.h"
#include "shell/win32/missing_runtime_dialog.h"
#include "shell/win32/parent_console.h"
#include "shell/win32/webview2_runtime.h"

namespace {

// The exit code when the launcher cannot show the store at all.
constexpr int kExitNoWindow = 1;

}  // namespace

// The GUI program's entry: Windows starts it without a console.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  using namespace wexen::shell::win32;
  const wexen::Settings& settings = wexen::builtin_settings();
  // Answered before any window or folder exists.
  if (const auto answered = answer_console_option(command_line_arguments(), settings)) {
    return *answered;
  }
  // Without the runtime there can be no web view: the player is told how to
  // get it, and the launcher ends once the dialog is closed.
  if (!webview2_runtime_version()) {
    show_missing_runtime_dialog(settings);
    return kExitNoWindow;
  }
  auto window = create_main_window(instance, settings);
  if (!window) {
    write_to_standard_error("could not open the window: " + window.error() + "\n");
    return kExitNoWindow;
  }
  // The web view's environment, its controller and the bridge attach to
  // this window here, before it is shown.
  ShowWindow(*window, show);
  return run_message_loop();
}
