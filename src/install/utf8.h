#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wexen {

// Bytes taken by the well-formed UTF-8 sequence that starts at `at`, or 1 for
// a byte that starts none (so that every byte is consumed exactly once).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed byte replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

// `text` without leading and trailing Unicode white space.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace wexen
