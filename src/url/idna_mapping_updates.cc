#include "url/idna_mapping_updates.h"

#include <cstdint>
#include <optional>

#include "text/utf8.h"

namespace wexen::url {
namespace {

// What a code point maps to now; nullopt leaves it to ICU.
struct Update {
  bool ignored = false;  // mapped to nothing
  char32_t target = 0;   // otherwise the one code point it maps to
};

std::optional<Update> updated_mapping(char32_t cp) {
  // Unicode 15.1: LATIN CAPITAL LETTER SHARP S maps to U+00DF, not "ss".
  if (cp == 0x1E9E) return Update{false, 0x00DF};
  // Unicode 16.0: characters that were refused only for compatibility with
  // IDNA2003 now follow their case folding and compatibility mapping.
  if (cp == 0x04C0) return Update{false, 0x04CF};                      // CYRILLIC LETTER PALOCHKA
  if ((cp >= 0x10A0 && cp <= 0x10C5) || cp == 0x10C7 || cp == 0x10CD)  // GEORGIAN CAPITAL LETTERS
    return Update{false, cp + (0x2D00 - 0x10A0)};
  if (cp == 0x2132) return Update{false, 0x214E};  // TURNED CAPITAL F
  if (cp == 0x2183) return Update{false, 0x2184};  // ROMAN NUMERAL REVERSED ONE HUNDRED
  switch (cp) {                                    // CJK COMPATIBILITY IDEOGRAPHS
    case 0x2F868:
      return Update{false, 0x36FC};
    case 0x2F874:
      return Update{false, 0x5F53};
    case 0x2F91F:
      return Update{false, 0x243AB};
    case 0x2F95F:
      return Update{false, 0x7AEE};
    case 0x2F9BF:
      return Update{false, 0x45D7};
    default:
      break;
  }
  // Unicode 16.0: default-ignorable fillers and format characters that were
  // refused are now ignored.
  if (cp == 0x115F || cp == 0x1160 || cp == 0x3164 || cp == 0xFFA0)  // HANGUL FILLERS
    return Update{true, 0};
  if (cp == 0x17B4 || cp == 0x17B5) return Update{true, 0};    // KHMER INHERENT VOWELS
  if (cp == 0x180E) return Update{true, 0};                    // MONGOLIAN VOWEL SEPARATOR
  if (cp >= 0x206A && cp <= 0x206F) return Update{true, 0};    // DEPRECATED FORMAT CHARACTERS
  if (cp >= 0x1D173 && cp <= 0x1D17A) return Update{true, 0};  // MUSICAL SYMBOL FORMAT CHARACTERS
  return std::nullopt;
}

}  // namespace

std::string apply_idna_mapping_updates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text::utf8_code_points(text)) {
    const std::optional<Update> update = updated_mapping(cp);
    if (!update) {
      text::append_code_point(out, cp);
    } else if (!update->ignored) {
      text::append_code_point(out, update->target);
    }
  }
  return out;
}

}  // namespace wexen::url
