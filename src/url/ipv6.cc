#include "url/ipv6.h"

#include <utility>

#include "url/code_points.h"

namespace wexen::url {

// https://url.spec.whatwg.org/#concept-ipv6-parser
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  // The code point at `pointer`, or -1 for the end of input.
  std::size_t pointer = 0;
  auto c = [&]() -> int {
    return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : -1;
  };
  auto remaining_starts_with = [&](char ch) {
    return pointer + 1 < input.size() && input[pointer + 1] == ch;
  };

  // Eight pieces of zero, the first to fill, no compressed run yet.
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;

  // A leading "::".
  if (c() == ':') {
    if (!remaining_starts_with(':')) return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }

  // Then piece by piece until the end of input:
  while (c() != -1) {
    // a ninth piece is a failure;
    if (piece_index == 8) return std::nullopt;
    // A second ":" marks the compressed run.
    if (c() == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    // Up to four hex digits.
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && c() != -1 && is_ascii_hex_digit(static_cast<unsigned char>(c()))) {
      value = value * 0x10 + hex_value(static_cast<unsigned char>(c()));
      ++pointer;
      ++length;
    }
    // An embedded IPv4 address fills the last two pieces.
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
    // A ":" must be followed by another piece.
    if (c() == ':') {
      ++pointer;
      if (c() == -1) return std::nullopt;
    } else if (c() != -1) {
      // any other code point after a piece is a failure;
      return std::nullopt;
    }
    // the piece is stored and the next one starts.
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }

  // Move the pieces after the compressed run to the end.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // Without compression all eight pieces must be given.
    return std::nullopt;
  }
  // The address.
  return address;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
std::string serialize_ipv6(const Ipv6Address& address) {
  // The output starts empty.
  std::string output;
  // The first longest run of zero pieces, if longer than one.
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
  // Set at the compressed run, whose zero pieces are then skipped.
  bool ignore0 = false;
  // Every piece goes out in hex and ":" after it but the last; the
  // compressed run as "::", or as ":" after a piece that already has one.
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
  // The serialized address.
  return output;
}

}  // namespace wexen::url
