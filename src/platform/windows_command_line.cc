#include "platform/windows_command_line.h"

namespace wexen::platform {
namespace {

// Quotes one argument so that the C runtime's rules for splitting a command
// line give it back unchanged.
// https://learn.microsoft.com/en-us/cpp/c-language/parsing-c-command-line-arguments
void append_argument(std::string& line, const std::string& arg) {
  // An argument without spaces or quotes stands as it is; an empty one
  // needs its quotes to exist at all.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them: then each is
    // doubled and the quote escaped.
    if (c == '"') {
      line.append(backslashes * 2 + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line += c;
  }
  // Before the closing quote they are doubled too.
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

std::string windows_command_line(std::span<const std::string> args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    append_argument(line, arg);
  }
  return line;
}

}  // namespace wexen::platform
