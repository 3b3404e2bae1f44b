#include "app/web_messages.h"

#include <nlohmann/json.hpp>

namespace wexen::app {
namespace {

std::string dumped(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<PostedCall> read_posted_call(std::string_view message_json) {
  const nlohmann::json message =
      nlohmann::json::parse(message_json, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) return std::nullopt;
  const auto id = message.find("id");
  if (id == message.end() || !id->is_number()) return std::nullopt;
  PostedCall call{dumped(*id), std::nullopt, {}};
  const auto command = message.find("command");
  const auto args = message.find("args");
  if (command != message.end() && command->is_string() && args != message.end() &&
      args->is_string()) {
    call.command = command->get<std::string>();
    call.args_text = args->get<std::string>();
  }
  return call;
}

std::string answer_message(std::string_view id, std::string_view reply) {
  nlohmann::json message{{"__wexen", "reply"}, {"text", std::string(reply)}};
  message["id"] = nlohmann::json::parse(id, nullptr, /*allow_exceptions=*/false);
  return dumped(message);
}

std::string event_message(std::string_view event, std::string_view payload_json) {
  return dumped(nlohmann::json{
      {"__wexen", "event"}, {"event", std::string(event)}, {"text", std::string(payload_json)}});
}

}  // namespace wexen::app
