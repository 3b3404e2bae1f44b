#include "library/validate_id.h"

#include <string>

namespace wexen::library {
namespace {

constexpr std::size_t kMaxIdBytes = 128;

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.' || c == '_';
}

}  // namespace

Status validate_id(std::string_view text, std::string_view label) {
  bool valid = !text.empty() && text.size() <= kMaxIdBytes && text.front() != '.';
  for (char c : text) valid = valid && is_id_char(c);
  if (!valid) return fail("Invalid " + std::string(label));
  return {};
}

}  // namespace wexen::library
