#pragma once

#include <string>
#include <string_view>

namespace wexen {

// The bytes as valid UTF-8: every maximal ill-formed subsequence becomes one
// U+FFFD, the usual practice of lossy decoders. Used wherever a text that
// may hold raw path bytes is handed to JSON, which carries only Unicode.
std::string valid_utf8(std::string_view bytes);

}  // namespace wexen
