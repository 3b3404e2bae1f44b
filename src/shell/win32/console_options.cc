// windows.h before every other Windows header.
#include <windows.h>

#include <shellapi.h>

#include "shell/win32/console_options.h"

#include <string_view>

#include "base/version.h"
#include "platform/wide_text_win32.h"
#include "shell/win32/parent_console.h"

namespace wexen::shell::win32 {
namespace {

constexpr std::string_view kUsage =
    "Usage: wexen-store [--version | --help]\r\n"
    "Opens the Wexen Store window; a second start brings the running window back.\r\n"
    "  --version  print the version and exit\r\n"
    "  --help     print this help and exit\r\n";

}  // namespace

std::optional<int> answer_console_option(const std::vector<std::string>& arguments,
                                         const Settings& settings) {
  if (arguments.size() < 2) return std::nullopt;
  const std::string_view option = arguments[1];
  bool written = false;
  if (option == "--version") {
    written =
        write_to_standard_output(settings.product_name + " " + std::string(kAppVersion) + "\r\n");
  } else if (option == "--help") {
    written = write_to_standard_output(kUsage);
  } else {
    return std::nullopt;
  }
  return written ? 0 : 1;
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
