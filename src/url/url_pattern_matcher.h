#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url_pattern_parser.h"

namespace wexen::url {

// Matches one component's text against its parts exactly as the anchored
// regular expression of generate_regular_expression() would (same greedy
// and lazy choices, so the same group values), without a regular-expression
// engine. Parts of type regexp are not supported: the caller refuses them.
// Repeated groups ("*", "+") take at most 1000 rounds in all; a text that
// needs more does not match (the rounds nest, and the stack is finite).
class PartMatcher {
 public:
  PartMatcher() = default;
  PartMatcher(const std::vector<Part>& parts, const PatternOptions& options);

  // The value of each group, in part order (nothing for a group that took
  // no part in the match); nothing at all when the text does not match.
  std::optional<std::vector<std::optional<std::string>>> exec(std::string_view text) const;

  struct Node {
    enum class Kind { literal, segment, any, capture, group };
    Kind kind = Kind::literal;
    std::string text;  // literal
    std::size_t capture = 0;
    std::vector<Node> children;  // capture and group: a sequence
    std::size_t min = 1;
    std::optional<std::size_t> max = 1;  // nothing: unbounded
  };

 private:
  std::vector<Node> program_;
  std::size_t captures_ = 0;
  char delimiter_ = 0;  // 0: a segment group takes any code point
  bool ignore_case_ = false;
};

}  // namespace wexen::url
