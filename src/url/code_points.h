#pragma once

#include <string_view>

// Byte classes the URL parser asks about. The parser works on UTF-8 bytes:
// every class here is ASCII, and a byte of a multi-byte sequence (0x80 and
// above) belongs to none of them, which gives the same answers as asking
// about the code point the sequence encodes.
namespace wexen::url {

constexpr bool is_ascii_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_ascii_upper_alpha(unsigned char c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool is_ascii_lower_alpha(unsigned char c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool is_ascii_alpha(unsigned char c) {
  return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c);
}
constexpr bool is_ascii_alphanumeric(unsigned char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
constexpr bool is_ascii_hex_digit(unsigned char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_ascii_tab_or_newline(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\r';
}
constexpr bool is_c0_control(unsigned char c) {
  return c <= 0x1F;
}
constexpr bool is_c0_control_or_space(unsigned char c) {
  return c <= 0x20;
}
constexpr unsigned char to_ascii_lower(unsigned char c) {
  return is_ascii_upper_alpha(c) ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
constexpr int hex_value(unsigned char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII case-insensitive comparison against a lower-case literal.
constexpr bool equals_ascii_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (to_ascii_lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lower[i]))
      return false;
  }
  return true;
}

// Forbidden host code points: what may never appear in an opaque host.
constexpr bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Forbidden domain code points: the forbidden host code points, C0 controls,
// "%" and DELETE.
constexpr bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || is_c0_control(c) || c == '%' || c == 0x7F;
}

}  // namespace wexen::url
