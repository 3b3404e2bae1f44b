// windows.h before every other Windows header.
#include <windows.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "base/settings.h"
#include "shell/win32/console_options.h"
#include "shell/win32/missing_runtime_dialog.h"
#include "shell/win32/webview2_runtime.h"
#include "shell/win32/win32_toolkit.h"

namespace {

// The exit code when the launcher cannot show the store at all.
constexpr int kExitNoWebView = 1;

}  // namespace

// The GUI program's entry: Windows starts it without a console.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  using namespace wexen::shell::win32;
  const wexen::Settings& settings = wexen::builtin_settings();
  // The command line in UTF-8, as every shell hands it on.
  std::vector<std::string> arguments = command_line_arguments();
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());
  // Answered before any window or folder exists.
  if (const auto answered = answer_console_option(argc, argv.data(), settings)) return *answered;
  // Without the runtime there can be no web view: the player is told how to
  // get it, and the launcher ends once the dialog is closed.
  if (!webview2_runtime_version()) {
    show_missing_runtime_dialog(settings);
    return kExitNoWebView;
  }
  // Lives until the process ends, as the launcher does.
  auto* toolkit = new Win32Toolkit(instance, show);
  return wexen::app::launcher_main(*toolkit, argc, argv.data());
}
