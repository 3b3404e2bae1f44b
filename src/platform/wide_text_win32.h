#pragma once

#include <string>
#include <string_view>

namespace wexen::platform {

// UTF-8 <-> UTF-16 for the Windows files of every area: the system's wide
// functions take UTF-16, the launcher speaks UTF-8. Invalid input becomes
// U+FFFD rather than an error.
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

}  // namespace wexen::platform
