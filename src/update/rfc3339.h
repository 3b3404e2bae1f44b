#pragma once

#include <string_view>

#include "base/result.h"

namespace wexen::update {

// Checks an internet date-time: "2024-05-01T12:30:00Z", optionally with
// fractions of a second and a numeric offset instead of "Z"
// ("2024-05-01T14:30:00.25+02:00"). Failure: the reason, in words.
Status check_rfc3339(std::string_view text);

}  // namespace wexen::update
