#pragma once

#include <string>
#include <string_view>

namespace wexen::url {

// The mapping step of UTS #46 as revised after Unicode 15.0, for the code
// points whose status changed from "disallowed" to "mapped" or "ignored"
// (Unicode 15.1 and 16.0). ICU carries the table of its own Unicode version;
// an older ICU refuses these code points where the web now maps them, so
// they are mapped here first and ICU sees only their targets. `text` is
// well-formed UTF-8; every other code point is copied unchanged.
std::string apply_idna_mapping_updates(std::string_view text);

}  // namespace wexen::url
