#include "url/punycode.h"

#include <cstdint>

namespace wexen::url {
namespace {

// The bootstring parameters for Punycode.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint64_t kMaxDelta = 0xFFFFFFFF;

char encode_digit(std::uint32_t digit) {
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

// https://www.rfc-editor.org/rfc/rfc3492#section-6.1
// The bias adaptation function.
std::uint32_t adapt(std::uint64_t delta, std::uint64_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return static_cast<std::uint32_t>(k + (kBase - kTMin + 1) * delta / (delta + kSkew));
}

}  // namespace

// https://www.rfc-editor.org/rfc/rfc3492#section-6.3
std::optional<std::string> punycode_encode(std::u32string_view label) {
  std::string output;
  // The basic code points come first, followed by a delimiter if any.
  for (char32_t c : label) {
    if (c < 0x80) output.push_back(static_cast<char>(c));
  }
  const std::uint64_t basic = output.size();
  std::uint64_t handled = basic;
  if (basic > 0) output.push_back('-');

  std::uint64_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint32_t bias = kInitialBias;
  while (handled < label.size()) {
    // The smallest code point not yet handled.
    std::uint64_t m = UINT64_MAX;
    for (char32_t c : label) {
      if (c >= n && c < m) m = c;
    }
    delta += (m - n) * (handled + 1);
    if (delta > kMaxDelta) return std::nullopt;
    n = m;
    for (char32_t c : label) {
      if (c < n && ++delta > kMaxDelta) return std::nullopt;
      if (c != n) continue;
      // Emit delta as a generalized variable-length integer.
      std::uint64_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        output.push_back(encode_digit(static_cast<std::uint32_t>(t + (q - t) % (kBase - t))));
        q = (q - t) / (kBase - t);
      }
      output.push_back(encode_digit(static_cast<std::uint32_t>(q)));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return output;
}

}  // namespace wexen::url
