#pragma once

#include <cstddef>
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
//
// The parts become a small program of instructions that a backtracking
// machine runs. Whether the rest of a program matches from an instruction
// and a position in the text never depends on the groups taken so far, so
// the machine notes each (instruction, position) it has tried and never
// tries one twice: the work grows with the program's size times the text's
// length, not with the number of ways to split the text (a pattern like
// ":sub*" against "aaaa…" has exponentially many).
//
// A match that takes 1000 rounds or more of its groups in all (each round of
// a "?", "*" or "+", and each group with a prefix or suffix) is refused:
// nothing this launcher matches has that many segments, and a refusal is the
// safe answer for a grant check.
class PartMatcher {
 public:
  PartMatcher() = default;
  PartMatcher(const std::vector<Part>& parts, const PatternOptions& options);

  // The value of each group, in part order (nothing for a group that took
  // no part in the match); nothing at all when the text does not match.
  // `steps`, when given, receives the number of instructions run and
  // alternatives resumed, for tests of how the work grows.
  std::optional<std::vector<std::optional<std::string>>> exec(std::string_view text,
                                                              std::size_t* steps = nullptr) const;

  struct Instruction {
    enum class Op {
      literal,      // the text of `text` (ASCII letters in either case when ignoring case)
      segment,      // `[^<delimiter>]+?`: code points up to the delimiter, fewest first
      any,          // `.*` (`.+` when `at_least_one`): up to a line terminator, most first
      split,        // go on at `first`; should that fail, at `second`
      jump,         // go on at `first`
      open,         // group `first` starts here
      close,        // group `first` ends here
      clear,        // groups `first` up to `second` (excluded) have no value
      round_start,  // refused once the repeated groups have taken too many rounds
      round_end,    // one more round of a repeated group
      fail,         // never matches
      match,        // matches at the end of the text
    };
    Op op = Op::fail;
    std::string text;
    bool at_least_one = false;
    std::size_t first = 0;
    std::size_t second = 0;
  };

 private:
  std::vector<Instruction> program_;
  std::size_t captures_ = 0;
  char delimiter_ = 0;  // 0: a segment group takes any code point
  bool ignore_case_ = false;
};

}  // namespace wexen::url
