#pragma once

#include <string>
#include <string_view>

namespace wexen::app {

// The launcher's side of the script bridge as a shell adds it to the top
// document: the relay every shell shares (src/shell/scripts/bridge_relay.js)
// followed by the shell's own side, in one function of their own, so that
// the relay's names reach the shell's side and no page script.
std::string launcher_side_script(std::string_view relay, std::string_view shell_side);

}  // namespace wexen::app
