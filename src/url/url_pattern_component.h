#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "url/url_pattern_matcher.h"
#include "url/url_pattern_parser.h"

namespace wexen::url {

// Regular-expression groups such as "(\\d+)" are not supported: a pattern
// that has one is refused with this exact message. (A group whose expression
// is that of a wildcard, like "(.*)", is that wildcard and works.)
inline constexpr std::string_view kRegexpGroupsUnsupported =
    "Regular expression groups are not supported in URL patterns";

// One compiled component: its normalised pattern string and its matcher.
struct UrlPatternComponent {
  std::string pattern_string;
  std::vector<std::string> group_names;
  PartMatcher matcher;
};

Result<UrlPatternComponent> compile_component(std::string_view input,
                                              const EncodingCallback& encode,
                                              const PatternOptions& options);

// True when the protocol component matches one of the special schemes
// (those with an authority and a hierarchical path).
bool protocol_component_matches_special_scheme(const UrlPatternComponent& protocol);

// Options of each component.
PatternOptions default_options();
PatternOptions hostname_options();
PatternOptions pathname_options();

}  // namespace wexen::url
