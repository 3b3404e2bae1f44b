#include "install/windows_names.h"

#include <unicode/uchar.h>

#include <array>

#include "install/path_segments.h"
#include "text/utf8.h"

namespace wexen::install {
namespace {

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_ascii_upper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_upper(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

bool is_windows_device_name(std::string_view name) {
  // The device part ends at the first "." and trailing spaces do not count.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kPlain) {
    if (equals_ascii_upper(base, device)) return true;
  }
  if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
    const std::string_view stem = base.substr(0, 3);
    return equals_ascii_upper(stem, "COM") || equals_ascii_upper(stem, "LPT");
  }
  return false;
}

bool is_unsafe_windows_name(std::string_view name) {
  if (name == "." || name == "..") return false;
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return true;
  return is_windows_device_name(name);
}

bool has_unsafe_windows_name(std::string_view path) {
  for (std::string_view segment : split_path(path, "/\\")) {
    if (is_unsafe_windows_name(segment)) return true;
  }
  return false;
}

std::string case_insensitive_key(std::string_view path) {
  std::u32string points = text::decode_utf8(path);
  for (char32_t& point : points) {
    if (point == U'\\') point = U'/';
    // Windows' table maps UTF-16 units: characters beyond the BMP keep
    // their case there.
    if (point <= 0xFFFF) point = static_cast<char32_t>(u_toupper(static_cast<UChar32>(point)));
  }
  return text::encode_utf8(points);
}

}  // namespace wexen::install
