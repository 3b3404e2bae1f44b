#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace wexen::url {

// Lexical pieces of a pattern string.
enum class TokenType {
  open,            // "{"
  close,           // "}"
  regexp,          // "(...)", value without the parentheses
  name,            // ":name", value without the colon
  character,       // a code point with no meaning of its own
  escaped_char,    // "\x", value without the backslash
  other_modifier,  // "?" or "+"
  asterisk,        // "*", a wildcard or a modifier
  end,             // end of the pattern string
  invalid_char,    // only under the lenient policy
};

struct Token {
  TokenType type = TokenType::invalid_char;
  std::size_t index = 0;  // code point position in the pattern string
  std::u32string value;
};

// Strict tokenizing fails on malformed syntax; lenient tokenizing (used to
// split a constructor string into components) records it as invalid_char.
enum class TokenizePolicy { strict, lenient };

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

}  // namespace wexen::url
