#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace wexen::url {

// The components of a pattern or of a URL given piece by piece; a missing
// member is one the caller did not give.
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;

  bool operator==(const UrlPatternInit&) const = default;
};

// Whether the components are pattern text (kept as written, to be compiled)
// or URL text (canonicalised like the URL parser would).
enum class InitType { pattern, url };

// Fills the components from the base URL where the caller gave none that is
// as specific, resolves a relative pathname against it and, for URL text,
// canonicalises each component. Fails on a base URL that does not parse and
// on URL text that cannot be canonicalised.
Result<UrlPatternInit> process_url_pattern_init(const UrlPatternInit& init, InitType type);

// Splits a pattern string such as "https://*.example/:path*" into its
// components, without canonicalising them.
Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace wexen::url
