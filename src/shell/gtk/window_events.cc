#include "shell/gtk/window_events.h"

#include "app/page_events.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/main_thread.h"

namespace wexen::shell {

void WindowEvents::emit(std::string_view event, const std::string& payload_json) {
  Shell* shell = &shell_;
  run_on_main_thread([shell, script = app::event_delivery_script(event, payload_json)] {
    if (shell->main_view == nullptr) return;
    webkit_web_view_evaluate_javascript(shell->main_view, script.c_str(),
                                        static_cast<gssize>(script.size()), kBridgeWorld, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

}  // namespace wexen::shell
