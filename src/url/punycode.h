#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexen::url {

// The Punycode encoding of one label (without the "xn--" prefix), lower
// case; nothing when the label is too long for the encoding's counters.
std::optional<std::string> punycode_encode(std::u32string_view label);

}  // namespace wexen::url
