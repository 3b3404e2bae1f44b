#include "text/utf8.h"

namespace wexen::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

// The UTF-8 decoder of the Encoding Standard, as web pages see text: each
// ill-formed sequence, up to the byte that breaks it, becomes one U+FFFD.
// https://encoding.whatwg.org/ (section "UTF-8 decoder")
std::string utf8_with_replacement(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // The decoder's "bytes needed" and the allowed range of the next byte;
    // the narrowed ranges after E0, ED, F0 and F4 refuse overlong forms,
    // surrogates and code points above U+10FFFF.
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      out.append(kReplacement);
      ++i;
      continue;
    }
    std::size_t seen = 0;
    std::size_t next = i + 1;
    while (seen < needed && next < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[next]);
      if (byte < lower || byte > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++seen;
      ++next;
    }
    if (seen == needed) {
      out.append(bytes.substr(i, next - i));
    } else {
      // The byte that broke the sequence is not consumed: it starts afresh.
      out.append(kReplacement);
    }
    i = next;
  }
  return out;
}

std::u32string utf8_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) break;  // not well-formed; never the case for our input
    char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  return utf8_with_replacement(bytes) == bytes;
}

std::string trim_unicode_space(std::string_view text) {
  const std::u32string points = decode_utf8(text);
  std::size_t first = 0;
  while (first < points.size() && is_unicode_space(points[first])) ++first;
  std::size_t last = points.size();
  while (last > first && is_unicode_space(points[last - 1])) --last;
  return encode_utf8(std::u32string_view(points).substr(first, last - first));
}

std::u32string decode_utf8(std::string_view bytes) {
  return utf8_code_points(utf8_with_replacement(bytes));
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append_code_point(out, c);
  return out;
}

void append_code_point(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace wexen::text
