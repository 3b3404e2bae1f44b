#include "url/url_pattern_unicode.h"

#include <unicode/uchar.h>

#include "text/utf8.h"

namespace wexen::url {

std::u32string to_code_points(std::string_view utf8) {
  return text::decode_utf8(utf8);
}

std::string to_utf8(std::u32string_view code_points) {
  return text::encode_utf8(code_points);
}

char32_t first_code_point(std::string_view utf8) {
  const std::u32string points = to_code_points(utf8.substr(0, 4));
  return points.front();
}

// A script identifier starts with an ID_Start character, "$" or "_", and
// goes on with ID_Continue characters, "$", ZWNJ or ZWJ.
bool is_identifier_start(char32_t c) {
  return c == U'$' || c == U'_' || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
}

bool is_identifier_part(char32_t c) {
  return c == U'$' || c == U'\u200C' || c == U'\u200D' ||
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

}  // namespace wexen::url
