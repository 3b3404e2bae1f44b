#pragma once

#include <string_view>

#include "base/result.h"

namespace wexen::library {

// The rule for game ids, slugs and versions, the texts that become folder
// names: 1 to 128 bytes, no leading ".", only ASCII letters, digits and
// "+", "-", ".", "_". A text that passes is always one plain folder name.
// Failure: "Invalid " + label.
Status validate_id(std::string_view text, std::string_view label);

}  // namespace wexen::library
