#include "app/page_events.h"

#include <nlohmann/json.hpp>

namespace wexen::app {
namespace {

std::string string_literal(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string event_delivery_script(std::string_view event, const std::string& payload_json) {
  return "globalThis.__wexenEmit && globalThis.__wexenEmit(" + string_literal(event) + ", " +
         string_literal(payload_json) + ");";
}

}  // namespace wexen::app
