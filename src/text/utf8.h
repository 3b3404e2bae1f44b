#pragma once

#include <string>
#include <string_view>

namespace wexen::text {

// Returns `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD,
// as the web's UTF-8 decoder does (one U+FFFD per maximal ill-formed
// subpart). Well-formed input comes back unchanged. The parser works on the
// result, so it sees exactly the code points a page would see.
std::string utf8_with_replacement(std::string_view bytes);

// The code points of well-formed UTF-8 (as utf8_with_replacement returns).
std::u32string utf8_code_points(std::string_view text);

// The code points of any bytes, ill-formed sequences read as U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

// The UTF-8 form of code points.
std::string encode_utf8(std::u32string_view code_points);

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// `text` without leading and trailing Unicode white space (White_Space
// characters), ill-formed bytes read as U+FFFD.
std::string trim_unicode_space(std::string_view text);

// Appends the UTF-8 form of a code point.
void append_code_point(std::string& out, char32_t code_point);

}  // namespace wexen::text
