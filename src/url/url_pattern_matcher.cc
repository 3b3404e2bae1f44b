#include "url/url_pattern_matcher.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace wexen::url {

namespace {

using Node = PartMatcher::Node;

// A non-owning callable reference: the continuations below live on the
// stack of the call that passes them, so nothing is allocated per step.
class Continuation {
 public:
  template <typename F>
  requires(!std::is_same_v<F, Continuation>)
      Continuation(const F& f)  // NOLINT: implicit on purpose, like a lambda
      : object_(&f), call_([](const void* object, std::size_t at) {
          return (*static_cast<const F*>(object))(at);
        }) {}

  bool operator()(std::size_t at) const { return call_(object_, at); }

 private:
  const void* object_;
  bool (*call_)(const void*, std::size_t);
};

Node literal(std::string text) {
  Node node;
  node.kind = Node::Kind::literal;
  node.text = std::move(text);
  return node;
}

Node wildcard(PartType type) {
  Node node;
  node.kind = type == PartType::segment_wildcard ? Node::Kind::segment : Node::Kind::any;
  return node;
}

Node capture(std::size_t index, std::vector<Node> children) {
  Node node;
  node.kind = Node::Kind::capture;
  node.capture = index;
  node.children = std::move(children);
  return node;
}

Node group(std::vector<Node> children, std::size_t min, std::optional<std::size_t> max) {
  Node node;
  node.kind = Node::Kind::group;
  node.children = std::move(children);
  node.min = min;
  node.max = max;
  return node;
}

// The quantifier that a modifier stands for.
Node quantified(std::vector<Node> children, PartModifier modifier) {
  switch (modifier) {
    case PartModifier::optional:
      return group(std::move(children), 0, 1);
    case PartModifier::zero_or_more:
      return group(std::move(children), 0, std::nullopt);
    case PartModifier::one_or_more:
      return group(std::move(children), 1, std::nullopt);
    case PartModifier::none:
      break;
  }
  return group(std::move(children), 1, 1);
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80 || lead >= 0xF8) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Rounds of all repeated groups open at once; a URL component with more
// repeated segments than this is not matched by a repeating group.
constexpr std::size_t kMaxRounds = 1000;

class Run {
 public:
  Run(std::string_view text, std::size_t captures, char delimiter, bool ignore_case)
      : text_(text), captures_(captures), delimiter_(delimiter), ignore_case_(ignore_case) {}

  bool sequence(const std::vector<Node>& nodes, std::size_t i, std::size_t at, Continuation next) {
    if (i == nodes.size()) return next(at);
    auto rest = [&](std::size_t end) { return sequence(nodes, i + 1, end, next); };
    return node(nodes[i], at, rest);
  }

  const std::vector<std::optional<std::pair<std::size_t, std::size_t>>>& captures() const {
    return captures_;
  }

 private:
  bool node(const Node& n, std::size_t at, Continuation next) {
    switch (n.kind) {
      case Node::Kind::literal:
        return literal_matches(n.text, at) && next(at + n.text.size());
      case Node::Kind::segment:
        return segment(at, next);
      case Node::Kind::any:
        return any(at, next);
      case Node::Kind::capture:
        return capture_group(n, at, next);
      case Node::Kind::group:
        return repeat(n, n.min, n.max, at, next);
    }
    return false;
  }

  bool literal_matches(std::string_view literal, std::size_t at) const {
    if (text_.size() - at < literal.size()) return false;
    for (std::size_t i = 0; i < literal.size(); ++i) {
      char a = text_[at + i];
      char b = literal[i];
      if (ignore_case_) {
        a = ascii_lower(a);
        b = ascii_lower(b);
      }
      if (a != b) return false;
    }
    return true;
  }

  std::size_t next_code_point(std::size_t at) const {
    const std::size_t length = sequence_length(static_cast<unsigned char>(text_[at]));
    return std::min(text_.size(), at + length);
  }

  // The start of the code point that ends at `at` (UTF-8 continuation bytes
  // are 10xxxxxx).
  std::size_t previous_code_point(std::size_t at) const {
    do {
      --at;
    } while (at > 0 && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80);
    return at;
  }

  // `[^d]+?`: one or more code points other than the delimiter, fewest first.
  bool segment(std::size_t at, Continuation next) {
    std::size_t end = at;
    while (end < text_.size()) {
      if (delimiter_ != 0 && text_[end] == delimiter_) return false;
      end = next_code_point(end);
      if (next(end)) return true;
    }
    return false;
  }

  bool is_line_terminator(std::size_t at) const {
    const char c = text_[at];
    if (c == '\n' || c == '\r') return true;
    // U+2028 and U+2029.
    return text_.substr(at, 3) == "\xE2\x80\xA8" || text_.substr(at, 3) == "\xE2\x80\xA9";
  }

  // `.*`: as many code points as there are before a line terminator, then
  // fewer, one at a time.
  bool any(std::size_t at, Continuation next) {
    std::size_t end = at;
    while (end < text_.size() && !is_line_terminator(end)) end = next_code_point(end);
    while (true) {
      if (next(end)) return true;
      if (end == at) return false;
      end = previous_code_point(end);
    }
  }

  bool capture_group(const Node& n, std::size_t at, Continuation next) {
    const auto saved = captures_[n.capture];
    auto close = [&](std::size_t end) {
      const auto before = captures_[n.capture];
      captures_[n.capture] = std::pair{at, end};
      if (next(end)) return true;
      captures_[n.capture] = before;
      return false;
    };
    if (sequence(n.children, 0, at, close)) return true;
    captures_[n.capture] = saved;
    return false;
  }

  // Greedy repetition with the rule that an optional round which consumed
  // nothing does not count, so `(?:.*)*` cannot loop. Each round nests one
  // call deeper, so the rounds are bounded: past kMaxRounds the text counts
  // as not matching rather than exhausting the stack.
  bool repeat(const Node& n, std::size_t min, std::optional<std::size_t> max, std::size_t at,
              Continuation next) {
    if (max == 0) return next(at);
    if (rounds_ == kMaxRounds) return false;
    auto after_round = [&](std::size_t end) {
      if (min == 0 && end == at) return false;
      const std::size_t next_min = min == 0 ? 0 : min - 1;
      const std::optional<std::size_t> next_max =
          max ? std::optional<std::size_t>(*max - 1) : std::nullopt;
      ++rounds_;
      const bool matched = repeat(n, next_min, next_max, end, next);
      --rounds_;
      return matched;
    };
    const auto saved = captures_;
    clear_captures(n.children);
    if (min != 0) return sequence(n.children, 0, at, after_round);
    if (sequence(n.children, 0, at, after_round)) return true;
    captures_ = saved;
    return next(at);
  }

  void clear_captures(const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
      if (n.kind == Node::Kind::capture) captures_[n.capture].reset();
      clear_captures(n.children);
    }
  }

  std::string_view text_;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> captures_;
  char delimiter_;
  bool ignore_case_;
  std::size_t rounds_ = 0;
};

}  // namespace

PartMatcher::PartMatcher(const std::vector<Part>& parts, const PatternOptions& options)
    : delimiter_(options.delimiter.empty() ? 0 : options.delimiter.front()),
      ignore_case_(options.ignore_case) {
  // The same shapes as the generated regular expression, part by part.
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        program_.push_back(literal(part.value));
      } else {
        program_.push_back(quantified({literal(part.value)}, part.modifier));
      }
      continue;
    }
    const std::size_t index = captures_++;
    const Node value = wildcard(part.type);
    const bool repeats =
        part.modifier == PartModifier::zero_or_more || part.modifier == PartModifier::one_or_more;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (!repeats) {
        // (<value>)<modifier>
        Node group_node = capture(index, {value});
        if (part.modifier == PartModifier::none) {
          program_.push_back(std::move(group_node));
        } else {
          program_.push_back(quantified({std::move(group_node)}, part.modifier));
        }
      } else {
        // ((?:<value>)<modifier>)
        program_.push_back(capture(index, {quantified({value}, part.modifier)}));
      }
      continue;
    }
    if (!repeats) {
      // (?:<prefix>(<value>)<suffix>)<modifier>
      program_.push_back(quantified(
          {literal(part.prefix), capture(index, {value}), literal(part.suffix)}, part.modifier));
      continue;
    }
    // (?:<prefix>((?:<value>)(?:<suffix><prefix>(?:<value>))*)<suffix>)?
    Node more = group({literal(part.suffix), literal(part.prefix), value}, 0, std::nullopt);
    Node body = capture(index, {value, std::move(more)});
    program_.push_back(group({literal(part.prefix), std::move(body), literal(part.suffix)},
                             part.modifier == PartModifier::zero_or_more ? 0 : 1, 1));
  }
}

std::optional<std::vector<std::optional<std::string>>> PartMatcher::exec(
    std::string_view text) const {
  Run run(text, captures_, delimiter_, ignore_case_);
  auto at_end = [&](std::size_t end) { return end == text.size(); };
  if (!run.sequence(program_, 0, 0, at_end)) return std::nullopt;
  std::vector<std::optional<std::string>> groups;
  for (const auto& span : run.captures()) {
    if (span) {
      groups.emplace_back(std::string(text.substr(span->first, span->second - span->first)));
    } else {
      groups.emplace_back(std::nullopt);
    }
  }
  return groups;
}

}  // namespace wexen::url
