#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wexen::url {

// The "ends in a number" checker: whether the host parser must read an
// ASCII domain as an IPv4 address ("127.1", "0x7f.1", "1.2.3.4.").
bool ends_in_a_number(std::string_view input);

// The IPv4 parser: four, three, two or one parts, each decimal, "0x" hex or
// "0" octal; nothing on failure.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);

// The IPv4 serializer: dotted decimal.
std::string serialize_ipv4(std::uint32_t address);

}  // namespace wexen::url
