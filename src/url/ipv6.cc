#include "url/ipv6.h"

#include <utility>

#include "url/code_points.h"

namespace wexen::url {

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  // The code point at `pointer`, or -1 for the end of input.
  std::size_t pointer = 0;
  auto c = [&]() -> int {
    return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : -1;
  };
  auto remaining_starts_with = [&](char ch) {
    return pointer + 1 < input.size() && input[pointer + 1] == ch;
  };

  // 1-4.
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;

  // 5. A leading "::".
  if (c() == ':') {
    if (!remaining_starts_with(':')) return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }

  // 6.
  while (c() != -1) {
    // 6.1.
    if (piece_index == 8) return std::nullopt;
    // 6.2. A second ":" marks the compressed run.
    if (c() == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    // 6.3-6.4. Up to four hex digits.
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && c() != -1 && is_ascii_hex_digit(static_cast<unsigned char>(c()))) {
      value = value * 0x10 + hex_value(static_cast<unsigned char>(c()));
      ++pointer;
      ++length;
    }
    // 6.5. An embedded IPv4 address fills the last two pieces.
    if (c() == '.') {
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (c() != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (c() == -1 || !is_ascii_digit(static_cast<unsigned char>(c()))) return std::nullopt;
        while (c() != -1 && is_ascii_digit(static_cast<unsigned char>(c()))) {
          const unsigned number = static_cast<unsigned>(c() - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;  // a leading zero
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    // 6.6. A ":" must be followed by another piece.
    if (c() == ':') {
      ++pointer;
      if (c() == -1) return std::nullopt;
    } else if (c() != -1) {
      // 6.7.
      return std::nullopt;
    }
    // 6.8-6.9.
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }

  // 7. Move the pieces after the compressed run to the end.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // 8. Without compression all eight pieces must be given.
    return std::nullopt;
  }
  // 9.
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // 1.
  std::string output;
  // 2. The first longest run of zero pieces, if longer than one.
  std::optional<std::size_t> compress;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  // 3.
  bool ignore0 = false;
  // 4.
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t piece_index = 0; piece_index < 8; ++piece_index) {
    if (ignore0 && address[piece_index] == 0) continue;
    ignore0 = false;
    if (compress == piece_index) {
      output += piece_index == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    // The shortest lower-case hex form.
    const std::uint16_t piece = address[piece_index];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (piece >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        output.push_back(kHex[digit]);
        started = true;
      }
    }
    if (piece_index != 7) output.push_back(':');
  }
  // 5.
  return output;
}

}  // namespace wexen::url
