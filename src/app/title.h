#pragma once

#include <string>
#include <string_view>

namespace wexen::app {

// The display title as stored: control characters (U+0000–U+001F,
// U+007F–U+009F) removed, then the first 200 Unicode scalar values kept.
// Bytes that are not valid UTF-8 become U+FFFD, so no input can produce an
// invalid title.
std::string sanitize_title(std::string_view title);

}  // namespace wexen::app
