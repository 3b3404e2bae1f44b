#pragma once

#include <optional>
#include <string_view>

#include "library/library.h"

namespace wexen::library {

// Reads the bytes of library.json by the file's strict rules. Gives the
// library, or nothing when the bytes break any rule (the caller then starts
// with an empty library). Accepts any bytes without crashing or hanging.
std::optional<LibraryMap> parse_library(std::string_view bytes);

}  // namespace wexen::library
