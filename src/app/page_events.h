#pragma once

#include <string>
#include <string_view>

namespace wexen::app {

// The script that hands one event ("install-progress",
// "app-update-available") to the bridge script of the page shown, which
// passes it on only to listeners that the page was allowed to add. No grant
// allows listening (listen_event is no command of the table), so today no
// page receives one: pages follow installs through install_status. The
// events are still built and sent, so that a grant is all a page would need.
// Both texts reach the script as string literals, never as code.
std::string event_delivery_script(std::string_view event, const std::string& payload_json);

}  // namespace wexen::app
