#include "app/window_placement_file.h"

#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "library/library_file_io.h"
#include "platform/create_folders.h"

namespace wexen::app {
namespace {

nlohmann::json to_json(const WindowPlacement& p) {
  nlohmann::json json = {{"width", p.width},         {"height", p.height},
                         {"maximized", p.maximized}, {"visible", p.visible},
                         {"decorated", p.decorated}, {"fullscreen", p.fullscreen}};
  if (p.x && p.y) {
    json["x"] = *p.x;
    json["y"] = *p.y;
  }
  return json;
}

std::optional<WindowPlacement> from_json(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  WindowPlacement p;
  auto int_member = [&](const char* key) -> std::optional<int> {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
  };
  auto bool_member = [&](const char* key, bool fallback) {
    auto it = json.find(key);
    return it != json.end() && it->is_boolean() ? it->get<bool>() : fallback;
  };
  p.width = int_member("width").value_or(0);
  p.height = int_member("height").value_or(0);
  p.x = int_member("x");
  p.y = int_member("y");
  // A position is both coordinates or none.
  if (!p.x || !p.y) p.x = p.y = std::nullopt;
  p.maximized = bool_member("maximized", false);
  p.visible = bool_member("visible", true);
  p.decorated = bool_member("decorated", true);
  p.fullscreen = bool_member("fullscreen", false);
  return p;
}

}  // namespace

WindowPlacements read_window_placements(const std::filesystem::path& file) {
  WindowPlacements placements;
  const auto text = library::read_whole_file(file);
  if (!text) return placements;
  const nlohmann::json json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return placements;
  for (const auto& [label, value] : json.items()) {
    if (auto placement = from_json(value)) placements[label] = *placement;
  }
  return placements;
}

Status write_window_placements(const std::filesystem::path& file,
                               const WindowPlacements& placements) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [label, placement] : placements) json[label] = to_json(placement);
  if (file.has_parent_path()) WEXEN_TRY_STATUS(platform::create_folders(file.parent_path()));
  const std::filesystem::path temporary = file.string() + ".tmp";
  WEXEN_TRY_STATUS(library::write_file_synced(temporary, json.dump()));
  return library::replace_file(temporary, file);
}

}  // namespace wexen::app
