#include "shell/window_events.h"

#include <nlohmann/json.hpp>

#include "shell/app.h"
#include "shell/bridge.h"
#include "shell/main_thread.h"

namespace wexen::shell {

void WindowEvents::emit(std::string_view event, const std::string& payload_json) {
  // Both texts reach the script as string literals, never as code.
  const auto literal = [](std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  std::string script = "globalThis.__wexenEmit && globalThis.__wexenEmit(" + literal(event) + ", " +
                       literal(payload_json) + ");";
  App* app = &app_;
  run_on_main_thread([app, script = std::move(script)] {
    if (app->main_view == nullptr) return;
    webkit_web_view_evaluate_javascript(app->main_view, script.c_str(),
                                        static_cast<gssize>(script.size()), kBridgeWorld, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

}  // namespace wexen::shell
