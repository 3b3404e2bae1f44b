#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace wexen::url {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

// One piece of a parsed pattern string: fixed text, or one matching group
// with its fixed prefix and suffix. Texts are UTF-8; prefix, suffix and
// fixed text are already canonical (encoded) for their component.
struct Part {
  PartType type = PartType::fixed_text;
  std::string value;  // fixed text, or the expression of a regexp group
  PartModifier modifier = PartModifier::none;
  std::string name;  // group name; numbered groups are "0", "1", ...
  std::string prefix;
  std::string suffix;
};

// How one component's pattern behaves: the separator that a `:name` group
// stops at and the code point that becomes an automatic group prefix (each
// "" or one ASCII character), and whether letters match in either case.
struct PatternOptions {
  std::string delimiter;
  std::string prefix;
  bool ignore_case = false;
};

// Validates and canonicalises a piece of fixed text of one component.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

Result<std::vector<Part>> parse_pattern_string(std::u32string_view input,
                                               const PatternOptions& options,
                                               const EncodingCallback& encode);

// The normalised pattern string that the parts stand for.
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

// The regular expression equivalent to the parts (anchored at both ends) and
// the group names in the order of its capturing groups. The matcher does not
// use it; it is the reference that the matcher is tested against.
std::pair<std::string, std::vector<std::string>> generate_regular_expression(
    const std::vector<Part>& parts, const PatternOptions& options);

std::string generate_segment_wildcard_regexp(const PatternOptions& options);
inline constexpr std::string_view kFullWildcardRegexp = ".*";

std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);

}  // namespace wexen::url
