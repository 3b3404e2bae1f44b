#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace wexen::url {

// A parsed host in its serialized form ("[...]" for IPv6, dotted decimal
// for IPv4, the ASCII domain, or the percent-encoded opaque host).
struct Host {
  HostKind kind;
  std::string serialized;
};

// The host parser. `is_opaque` is true for URLs that are not special;
// nothing on failure.
std::optional<Host> parse_host(std::string_view input, bool is_opaque = false);

// The opaque-host parser.
std::optional<Host> parse_opaque_host(std::string_view input);

}  // namespace wexen::url
