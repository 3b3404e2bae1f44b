#pragma once

#include <string>

namespace wexen::shell::win32 {

// Hands an address that the navigation gate let out to the system's default
// program for it (the browser, the mail program).
void open_with_default_program(const std::string& outside);

}  // namespace wexen::shell::win32
