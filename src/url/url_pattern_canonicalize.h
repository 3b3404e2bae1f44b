#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace wexen::url {

// The encoding callbacks: each turns a piece of one component (fixed text of
// a pattern, or a URL's component given on its own) into the form the URL
// parser gives that component, or fails where the parser would.
Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
// With a protocol, that protocol's default port becomes "".
Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol = std::nullopt);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace wexen::url
