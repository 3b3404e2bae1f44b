#pragma once

#include <string>
#include <string_view>

namespace wexen::url {

// The percent-encode sets, each a superset of the one before it except
// fragment (which only extends C0 control).
enum class EncodeSet {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  form_urlencoded,
};

// True when `byte` (of UTF-8 text) is in `set`. Every byte of a multi-byte
// sequence is, since each set holds all code points above U+007E.
bool in_encode_set(unsigned char byte, EncodeSet set);

// UTF-8 percent-encodes `text` (already UTF-8) using `set` and appends the
// result to `out`.
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);

std::string percent_encode(std::string_view text, EncodeSet set);

// Percent-decodes bytes: "%" and two hex digits become that byte, anything
// else is kept as it is.
std::string percent_decode(std::string_view text);

}  // namespace wexen::url
