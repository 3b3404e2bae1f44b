#include "update/update_info.h"

namespace wexen::update {

nlohmann::ordered_json to_json(const UpdateInfo& info) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["available"] = info.available;
  out["version"] = info.version ? nlohmann::ordered_json(*info.version) : nullptr;
  out["notes"] = info.notes ? nlohmann::ordered_json(*info.notes) : nullptr;
  out["current"] = info.current;
  return out;
}

}  // namespace wexen::update
