#pragma once

#include <string>
#include <string_view>

namespace wexen::text {

// `text` with the ASCII letters A to Z in lower case and every other byte
// as it is: how host names and field names that ignore case are compared.
std::string ascii_lowercase(std::string_view text);

}  // namespace wexen::text
