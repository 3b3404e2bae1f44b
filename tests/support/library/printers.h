#pragma once

#include <ostream>

#include "library/installed_game.h"

namespace wexen::library {

// Readable failure output for records (found by GoogleTest through ADL).
void PrintTo(const InstalledGame& game, std::ostream* out);

}  // namespace wexen::library
