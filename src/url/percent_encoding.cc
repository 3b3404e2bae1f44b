#include "url/percent_encoding.h"

#include "url/code_points.h"

namespace wexen::url {

// https://url.spec.whatwg.org/#c0-control-percent-encode-set
bool in_encode_set(unsigned char c, EncodeSet set) {
  // C0 control percent-encode set: C0 controls and all code points above
  // U+007E.
  if (is_c0_control(c) || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    default:
      break;
  }
  // Query percent-encode set.
  if (c == ' ' || c == '"' || c == '#' || c == '<' || c == '>') return true;
  if (set == EncodeSet::query) return false;
  if (set == EncodeSet::special_query) return c == '\'';
  // Path percent-encode set.
  if (c == '?' || c == '^' || c == '`' || c == '{' || c == '}') return true;
  if (set == EncodeSet::path) return false;
  // Userinfo percent-encode set.
  if (c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
      c == '|')
    return true;
  if (set == EncodeSet::userinfo) return false;
  // Component percent-encode set.
  if ((c >= '$' && c <= '&') || c == '+' || c == ',') return true;
  if (set == EncodeSet::component) return false;
  // application/x-www-form-urlencoded percent-encode set.
  return c == '!' || (c >= '\'' && c <= ')') || c == '~';
}

// https://url.spec.whatwg.org/#string-percent-encode-after-encoding
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_encode_set(c, set)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  append_percent_encoded(out, text, set);
  return out;
}

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex_digit(text[i + 1]) &&
        is_ascii_hex_digit(text[i + 2])) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace wexen::url
