#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wexen::url {

// Eight 16-bit pieces.
using Ipv6Address = std::array<std::uint16_t, 8>;

// The IPv6 parser (input without the brackets); nothing on failure.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);

// The IPv6 serializer (without brackets): lower-case hex, the first longest
// run of two or more zero pieces compressed to "::".
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace wexen::url
