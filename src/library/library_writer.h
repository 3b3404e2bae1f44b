#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "library/library.h"

namespace wexen::library {

// The exact bytes of library.json for the library: pretty-printed with two
// spaces per level, members in record order, lastPlayed null when absent,
// no final newline. Texts that are not valid UTF-8 (raw path bytes) are
// mended with U+FFFD so that the file always reads back.
std::string library_text(const LibraryMap& games);

// One record as the pages see it (the installed_games answer): the nine
// members in record order, lastPlayed null when absent, texts valid UTF-8.
nlohmann::ordered_json to_json(const InstalledGame& record);

}  // namespace wexen::library
