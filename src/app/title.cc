#include "app/title.h"

#include "text/utf8.h"

namespace wexen::app {
namespace {

constexpr std::size_t kMaxTitleScalars = 200;

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string sanitize_title(std::string_view title) {
  std::string out;
  out.reserve(title.size());
  std::size_t kept = 0;
  for (char32_t c : text::decode_utf8(title)) {
    if (kept == kMaxTitleScalars) break;
    if (is_control(c)) continue;
    text::append_code_point(out, c);
    ++kept;
  }
  return out;
}

}  // namespace wexen::app
