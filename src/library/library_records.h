#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "library/installed_game.h"
#include "library/library.h"

namespace wexen::library {

// Reading and changing the library. Every function holds the
// library lock for its whole run, including the save of library.json, so
// that two saves never share library.json.tmp and each writes the library
// as it is at that moment. A change stays in memory when its save fails.

// A copy of the record of `game_id`. Fails with "Invalid game id" (the
// library is not consulted) or "This game is not installed".
Result<InstalledGame> find_installed(Library& library, std::string_view game_id);

// Copies of the records whose install folder exists now, in library order,
// each with installDir set to that folder's path as text (bytes that are not
// valid UTF-8 become U+FFFD). Records whose folder is gone stay in the library.
std::vector<InstalledGame> list_installed(Library& library);

// Stores the record under its gameId, replacing any earlier one, and saves.
Status record_install(Library& library, InstalledGame record);

// Sets lastPlayed to now when the game still has a record, then saves in
// either case.
Status mark_played(Library& library, std::string_view game_id);

// Removes the record of the game if there is one, then saves in either case.
// After a successful save `then_while_locked` runs still under the library
// lock: uninstalling drops the game's job there, taking the registry lock
// after the library lock as the lock order demands.
Status forget_game(Library& library, std::string_view game_id,
                   const std::function<void()>& then_while_locked = nullptr);

}  // namespace wexen::library
