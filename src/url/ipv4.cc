#include "url/ipv4.h"

#include <vector>

#include "url/code_points.h"

namespace wexen::url {
namespace {

// Larger than any value an IPv4 address part may take; parts are clamped
// to it so that long digit strings cannot overflow.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

struct Ipv4Number {
  std::uint64_t value;
  bool validation_error;  // non-decimal notation; not a failure
};

// Strictly splits on "." (empty pieces kept).
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// https://url.spec.whatwg.org/#ipv4-number-parser
// The IPv4 number parser.
std::optional<Ipv4Number> parse_ipv4_number(std::string_view input) {
  // The empty string is not a number.
  if (input.empty()) return std::nullopt;
  // Decimal unless a prefix says otherwise; a prefix is a validation error.
  bool validation_error = false;
  int radix = 10;
  // "0x" or "0X": hexadecimal.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    validation_error = true;
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // A leading "0": octal.
    validation_error = true;
    input.remove_prefix(1);
    radix = 8;
  }
  // "0x" alone is zero.
  if (input.empty()) return Ipv4Number{0, true};
  // Every code point must be a radix-R digit.
  std::uint64_t value = 0;
  for (char ch : input) {
    const int digit = hex_value(static_cast<unsigned char>(ch));
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    if (value > kTooLarge) value = kTooLarge;
  }
  // The number.
  return Ipv4Number{value, validation_error};
}

}  // namespace

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
  // Strictly split on ".".
  std::vector<std::string_view> parts = split_on_dots(input);
  // One trailing empty part (a trailing dot) is ignored.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  // The last part decides.
  const std::string_view last = parts.back();
  // All ASCII digits.
  if (!last.empty()) {
    bool all_digits = true;
    for (char ch : last) all_digits = all_digits && is_ascii_digit(ch);
    if (all_digits) return true;
  }
  // A number in any IPv4 notation ("0x" and hex digits, in effect).
  if (parse_ipv4_number(last)) return true;
  // Anything else does not end in a number.
  return false;
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  // Strictly split on ".".
  std::vector<std::string_view> parts = split_on_dots(input);
  // A trailing dot is allowed (a validation error only).
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // At most four parts.
  if (parts.size() > 4) return std::nullopt;
  // Every part must be a number.
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    const std::optional<Ipv4Number> result = parse_ipv4_number(part);
    if (!result) return std::nullopt;
    numbers.push_back(result->value);
  }
  // Every part but the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills the remaining bytes: it must be below
  // 256^(5 - number of parts).
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  // The last part is the address's low bytes,
  std::uint64_t ipv4 = numbers.back();
  numbers.pop_back();
  // The leading parts are the address's high bytes, in order.
  for (std::size_t counter = 0; counter < numbers.size(); ++counter) {
    ipv4 += numbers[counter] << (8 * (3 - counter));
  }
  // and the address is done.
  return static_cast<std::uint32_t>(ipv4);
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
std::string serialize_ipv4(std::uint32_t address) {
  std::string output;
  for (int i = 3; i >= 0; --i) {
    output += std::to_string((address >> (8 * i)) & 0xFF);
    if (i != 0) output.push_back('.');
  }
  return output;
}

}  // namespace wexen::url
