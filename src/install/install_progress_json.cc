/*
 * Turns a job's progress record into the JSON that pages receive: phase_name gives each phase's
 * text, is_active separates running phases from final ones, and install_progress_value builds the
 * ordered object that install_progress_json dumps compactly.
 */
#include "install/install_progress_json.h"

namespace wexen::install {

std::string_view phase_name(InstallPhase phase) {
  switch (phase) {
    case InstallPhase::downloading:
      return "downloading";
    case InstallPhase::verifying:
      return "verifying";
    case InstallPhase::extracting:
      return "extracting";
    case InstallPhase::done:
      return "done";
    case InstallPhase::error:
      return "error";
    case InstallPhase::cancelled:
      return "cancelled";
  }
  // Reached only for a value outside the six enumerators, such as a cast integer, which is
  // reported as an error.
  return "error";
}

bool is_active(InstallPhase phase) {
  return phase == InstallPhase::downloading || phase == InstallPhase::verifying ||
         phase == InstallPhase::extracting;
}

nlohmann::ordered_json install_progress_value(const InstallProgress& progress) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["gameId"] = progress.game_id;
  value["phase"] = phase_name(progress.phase);
  value["received"] = progress.received;
  value["total"] = progress.total;
  // An absent message becomes JSON null, so the error key is present in every record.
  value["error"] = progress.error ? nlohmann::ordered_json(*progress.error) : nullptr;
  return value;
}

std::string install_progress_json(const InstallProgress& progress) {
  // Messages may carry OS text in any encoding; never let one stop an event.
  return install_progress_value(progress).dump(-1, ' ', false,
                                               nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace wexen::install
