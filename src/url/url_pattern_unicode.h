#pragma once

#include <string>
#include <string_view>

namespace wexen::url {

// Pattern strings are read code point by code point (token positions and
// component boundaries count code points), while the rest of the launcher
// keeps text as UTF-8. These convert between the two; ill-formed UTF-8 reads
// as U+FFFD, as it would once handed to a page.
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);

// The first code point of `utf8` (U+FFFD when it is ill-formed); `utf8` must
// not be empty.
char32_t first_code_point(std::string_view utf8);

// The name characters of a `:name` group are those of a script identifier.
bool is_identifier_start(char32_t code_point);
bool is_identifier_part(char32_t code_point);

}  // namespace wexen::url
