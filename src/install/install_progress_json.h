#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "install/install_job.h"

namespace wexen::install {

// The phase as pages see it: "downloading", "verifying", "extracting",
// "done", "error", "cancelled".
std::string_view phase_name(InstallPhase phase);

// Downloading, verifying and extracting are active; the rest are final.
bool is_active(InstallPhase phase);

// The record as a JSON value with its members in page order: gameId, phase,
// received, total, error (null or the message).
nlohmann::ordered_json install_progress_value(const InstallProgress& progress);

// The compact JSON text of that value: the "install-progress" payload.
std::string install_progress_json(const InstallProgress& progress);

}  // namespace wexen::install
