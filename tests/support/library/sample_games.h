#pragma once

#include "library/library.h"
#include "support/library/printers.h"

namespace wexen::test {

// The library of tests/unit/library/fixtures/library_golden.json: keys that
// show the byte order (B, a, ab, abc), a title with every kind of escape,
// an absent lastPlayed and the largest stored numbers.
library::LibraryMap golden_games();

// A plain record for game `id`, version "1.0".
library::InstalledGame sample_game(const std::string& id);

}  // namespace wexen::test
