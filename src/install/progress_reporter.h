#pragma once

#include <cstdint>
#include <functional>

#include "install/install_job.h"

namespace wexen::install {

// Receives the progress of the verification and extraction step: the phase
// and its counters in bytes (received so far, expected total; 0 = unknown).
// The install job throttles what it forwards to the page.
using ProgressReporter =
    std::function<void(InstallPhase phase, std::uint64_t received, std::uint64_t total)>;

}  // namespace wexen::install
