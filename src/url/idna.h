#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexen::url {

// Domain to ASCII: UTS #46 ToASCII (through ICU) with the web's flags, then
// the checks for an empty result and forbidden domain code points. `domain`
// is UTF-8 (ill-formed sequences count as U+FFFD and fail). Nothing on
// failure.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace wexen::url
