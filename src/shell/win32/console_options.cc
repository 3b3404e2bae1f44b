// windows.h before every other Windows header.
#include <windows.h>

#include <shellapi.h>

#include "shell/win32/console_options.h"

#include "app/startup.h"
#include "platform/wide_text_win32.h"
#include "shell/win32/parent_console.h"

namespace wexen::shell::win32 {

std::optional<int> answer_console_option(int argc, char** argv, const Settings& settings) {
  const auto text = app::option_answer_text(argc, argv, settings);
  if (!text) return std::nullopt;
  return write_to_standard_output(*text) ? 0 : 1;
}

std::vector<std::string> command_line_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(platform::utf8_from_wide(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace wexen::shell::win32
