#pragma once

#include <string_view>

namespace wexen::shell::win32 {

// The launcher is a GUI program: Windows gives it no console of its own.
// These write UTF-8 text to where the caller will see it: the standard
// handle the starting program gave (a pipe or a file when it redirected
// it), else the console of the process that started the launcher, attached
// for this (AttachConsole(ATTACH_PARENT_PROCESS)). Started from the desktop
// there is neither, and the text goes nowhere. False when writing failed.
bool write_to_standard_output(std::string_view text);
bool write_to_standard_error(std::string_view text);

}  // namespace wexen::shell::win32
