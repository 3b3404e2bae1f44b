#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace wexen::update {

// The answer of check_app_update and the payload of "app-update-available".
struct UpdateInfo {
  bool available = false;
  std::optional<std::string> version;  // null when nothing newer exists
  std::optional<std::string> notes;    // null without notes or without update
  std::string current;                 // the launcher's own version

  bool operator==(const UpdateInfo&) const = default;
};

// {"available", "version", "notes", "current"} in that order.
nlohmann::ordered_json to_json(const UpdateInfo& info);

}  // namespace wexen::update
