#include "url/url_pattern_matcher.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace wexen::url {

namespace {

using Instruction = PartMatcher::Instruction;
using Op = Instruction::Op;

// Rounds of all groups on one match; a match that needs this many is
// refused (see the header).
constexpr std::size_t kMaxRounds = 1000;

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

// Writes the program. Each emitter appends the instructions of one piece of
// the regular expression that generate_regular_expression() writes.
class Emitter {
 public:
  explicit Emitter(std::vector<Instruction>& program) : program_(program) {}

  // Emits the body of a group. `nonempty`: only the ways of matching that
  // take at least one code point, in the same order (see group()).
  using Body = std::function<void(bool nonempty)>;

  std::size_t here() const { return program_.size(); }

  std::size_t add(Op op, std::size_t first = 0, std::size_t second = 0) {
    Instruction instruction;
    instruction.op = op;
    instruction.first = first;
    instruction.second = second;
    program_.push_back(std::move(instruction));
    return program_.size() - 1;
  }

  void literal(const std::string& text, bool nonempty) {
    if (text.empty()) {
      if (nonempty) add(Op::fail);
      return;
    }
    Instruction instruction;
    instruction.op = Op::literal;
    instruction.text = text;
    program_.push_back(std::move(instruction));
  }

  // `[^d]+?` (segment) or `.*` (full wildcard); `.+` when nonempty.
  void value(PartType type, bool nonempty) {
    Instruction instruction;
    instruction.op = type == PartType::segment_wildcard ? Op::segment : Op::any;
    instruction.at_least_one = nonempty;
    program_.push_back(std::move(instruction));
  }

  void capture(std::size_t index, const std::function<void()>& inner) {
    add(Op::open, index);
    inner();
    add(Op::close, index);
  }

  // `(?:<body>)` with `min` (0 or 1) rounds and at most one (`repeats`
  // false) or any number. As in the script engines' regular expressions, a
  // round that `min` does not require must take something: such rounds run
  // the body's non-empty form, so that a round ending where it began is never
  // tried. Every round starts with no values in the groups
  // [first_group, end_group) inside the body.
  void group(const Body& body, std::size_t min, bool repeats, std::size_t first_group = 0,
             std::size_t end_group = 0) {
    auto round = [&](bool nonempty) {
      if (first_group != end_group) add(Op::clear, first_group, end_group);
      body(nonempty);
      add(Op::round_end);
    };
    if (min == 1) {
      add(Op::round_start);
      round(false);
      if (!repeats) return;
    }
    const std::size_t start = add(Op::round_start);
    const std::size_t choice = add(Op::split, start + 2, 0);
    round(true);
    if (repeats) add(Op::jump, start);
    program_[choice].second = here();
  }

 private:
  std::vector<Instruction>& program_;
};

std::size_t min_rounds(PartModifier modifier) {
  return modifier == PartModifier::optional || modifier == PartModifier::zero_or_more ? 0 : 1;
}

bool repeats(PartModifier modifier) {
  return modifier == PartModifier::zero_or_more || modifier == PartModifier::one_or_more;
}

// What the machine goes back to when a path fails: an alternative not yet
// tried, or a value to restore on the way there.
struct Saved {
  enum Kind {
    alternative,  // go on at `pc` from `at`
    longer,       // a segment group that ended at `at`: one code point more
    shorter,      // a full wildcard that ended at `at`: one code point less, down to `floor`
    group_start,  // group `pc` started at `at`
    group_value,  // group `pc` had `value`
  };
  Kind kind = alternative;
  std::size_t pc = 0;
  std::size_t at = 0;
  std::size_t floor = 0;
  std::size_t rounds = 0;
  std::size_t most_rounds = 0;
  std::optional<std::pair<std::size_t, std::size_t>> value;
};

class Machine {
 public:
  Machine(const std::vector<Instruction>& program, std::string_view text, std::size_t groups,
          char delimiter, bool ignore_case)
      : program_(program),
        text_(text),
        delimiter_(delimiter),
        ignore_case_(ignore_case),
        starts_(groups, 0),
        values_(groups),
        width_(text.size() + 1),
        tried_((program.size() * width_ + 63) / 64, 0) {}

  // Runs the program from its start; true when it matches the whole text.
  bool run() {
    std::size_t pc = 0;
    std::size_t at = 0;
    std::size_t rounds = 0;
    // The most rounds seen at a round start on this path.
    std::size_t most_rounds = 0;
    while (true) {
      if (step(pc, at, rounds, most_rounds)) return most_rounds < kMaxRounds;
      // Back to the last alternative not yet tried, undoing group values.
      if (!resume(pc, at, rounds, most_rounds)) return false;
    }
  }

  const std::vector<std::optional<std::pair<std::size_t, std::size_t>>>& values() const {
    return values_;
  }
  std::size_t steps() const { return steps_; }

 private:
  // Goes back to the last alternative not yet tried; false when none is left.
  bool resume(std::size_t& pc, std::size_t& at, std::size_t& rounds, std::size_t& most_rounds) {
    while (!saved_.empty()) {
      ++steps_;
      Saved& last = saved_.back();
      switch (last.kind) {
        case Saved::group_start:
          starts_[last.pc] = last.at;
          saved_.pop_back();
          continue;
        case Saved::group_value:
          values_[last.pc] = last.value;
          saved_.pop_back();
          continue;
        case Saved::alternative:
          pc = last.pc;
          at = last.at;
          break;
        case Saved::longer:
          if (last.at == text_.size() || ends_segment(last.at)) {
            saved_.pop_back();
            continue;
          }
          last.at = next_code_point(last.at);
          pc = last.pc;
          at = last.at;
          break;
        case Saved::shorter:
          if (last.at == last.floor) {
            saved_.pop_back();
            continue;
          }
          last.at = previous_code_point(last.at);
          if (last.at < last.floor) {
            saved_.pop_back();
            continue;
          }
          pc = last.pc;
          at = last.at;
          break;
      }
      rounds = last.rounds;
      most_rounds = last.most_rounds;
      // An alternative is taken once; a segment or a wildcard may still have
      // other ends to offer.
      if (last.kind == Saved::alternative || (last.kind == Saved::shorter && at == last.floor)) {
        saved_.pop_back();
      }
      return true;
    }
    return false;
  }

  void save_ends(Saved::Kind kind, std::size_t pc, std::size_t at, std::size_t floor,
                 std::size_t rounds, std::size_t most_rounds) {
    Saved saved;
    saved.kind = kind;
    saved.pc = pc;
    saved.at = at;
    saved.floor = floor;
    saved.rounds = rounds;
    saved.most_rounds = most_rounds;
    saved_.push_back(std::move(saved));
  }

  // Runs from (pc, at) until the path matches (true) or fails (false).
  bool step(std::size_t& pc, std::size_t& at, std::size_t& rounds, std::size_t& most_rounds) {
    while (true) {
      ++steps_;
      // Tried before from here: that path failed, and this one would too.
      const std::size_t bit = pc * width_ + at;
      std::uint64_t& word = tried_[bit / 64];
      const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
      if ((word & mask) != 0) return false;
      word |= mask;

      const Instruction& instruction = program_[pc];
      switch (instruction.op) {
        case Op::literal:
          if (!literal_matches(instruction.text, at)) return false;
          at += instruction.text.size();
          ++pc;
          break;
        case Op::segment:
          // One code point now; one more each time the rest fails.
          if (at == text_.size() || ends_segment(at)) return false;
          at = next_code_point(at);
          save_ends(Saved::longer, pc + 1, at, 0, rounds, most_rounds);
          ++pc;
          break;
        case Op::any: {
          // Everything up to a line terminator now; one code point less each
          // time the rest fails, down to none (or one).
          std::size_t end = at;
          while (end < text_.size() && !is_line_terminator(end)) end = next_code_point(end);
          std::size_t floor = at;
          if (instruction.at_least_one) {
            if (end == at) return false;
            floor = next_code_point(at);
          }
          if (end != floor) save_ends(Saved::shorter, pc + 1, end, floor, rounds, most_rounds);
          at = end;
          ++pc;
          break;
        }
        case Op::split: {
          Saved alternative;
          alternative.pc = instruction.second;
          alternative.at = at;
          alternative.rounds = rounds;
          alternative.most_rounds = most_rounds;
          saved_.push_back(std::move(alternative));
          pc = instruction.first;
          break;
        }
        case Op::jump:
          pc = instruction.first;
          break;
        case Op::open:
          save(Saved::group_start, instruction.first);
          starts_[instruction.first] = at;
          ++pc;
          break;
        case Op::close:
          save(Saved::group_value, instruction.first);
          values_[instruction.first] = std::pair{starts_[instruction.first], at};
          ++pc;
          break;
        case Op::clear:
          for (std::size_t group = instruction.first; group < instruction.second; ++group) {
            if (!values_[group]) continue;
            save(Saved::group_value, group);
            values_[group].reset();
          }
          ++pc;
          break;
        case Op::round_start:
          most_rounds = std::max(most_rounds, rounds);
          ++pc;
          break;
        case Op::round_end:
          ++rounds;
          ++pc;
          break;
        case Op::fail:
          return false;
        case Op::match:
          return at == text_.size();
      }
    }
  }

  bool ends_segment(std::size_t at) const { return delimiter_ != 0 && text_[at] == delimiter_; }

  std::size_t next_code_point(std::size_t at) const {
    return std::min(text_.size(), at + sequence_length(static_cast<unsigned char>(text_[at])));
  }

  // The start of the code point that ends at `at` (UTF-8 continuation bytes
  // are 10xxxxxx).
  std::size_t previous_code_point(std::size_t at) const {
    do {
      --at;
    } while (at > 0 && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80);
    return at;
  }

  void save(Saved::Kind kind, std::size_t group) {
    Saved saved;
    saved.kind = kind;
    saved.pc = group;
    saved.at = starts_[group];
    saved.value = values_[group];
    saved_.push_back(std::move(saved));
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

  bool is_line_terminator(std::size_t at) const {
    const char c = text_[at];
    if (c == '\n' || c == '\r') return true;
    // U+2028 and U+2029.
    return text_.substr(at, 3) == "\xE2\x80\xA8" || text_.substr(at, 3) == "\xE2\x80\xA9";
  }

  const std::vector<Instruction>& program_;
  std::string_view text_;
  char delimiter_;
  bool ignore_case_;
  std::vector<std::size_t> starts_;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> values_;
  std::vector<Saved> saved_;
  // One bit per (instruction, position): tried already.
  std::size_t width_;
  std::vector<std::uint64_t> tried_;
  std::size_t steps_ = 0;
};

}  // namespace

PartMatcher::PartMatcher(const std::vector<Part>& parts, const PatternOptions& options)
    : delimiter_(options.delimiter.empty() ? 0 : options.delimiter.front()),
      ignore_case_(options.ignore_case) {
  Emitter emit(program_);
  // The same shapes as the generated regular expression, part by part.
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        emit.literal(part.value, false);
      } else {
        // (?:<text>)<modifier>
        emit.group([&](bool nonempty) { emit.literal(part.value, nonempty); },
                   min_rounds(part.modifier), repeats(part.modifier));
      }
      continue;
    }
    const std::size_t index = captures_++;
    const PartType type = part.type;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (part.modifier == PartModifier::none) {
        // (<value>)
        emit.capture(index, [&] { emit.value(type, false); });
      } else if (!repeats(part.modifier)) {
        // (<value>)?
        emit.group([&](bool nonempty) { emit.capture(index, [&] { emit.value(type, nonempty); }); },
                   0, false, index, index + 1);
      } else {
        // ((?:<value>)<modifier>)
        emit.capture(index, [&] {
          emit.group([&](bool nonempty) { emit.value(type, nonempty); }, min_rounds(part.modifier),
                     true);
        });
      }
      continue;
    }
    // With a prefix or a suffix every round takes at least that text, so the
    // bodies below have no empty form to leave out.
    if (!repeats(part.modifier)) {
      // (?:<prefix>(<value>)<suffix>)<modifier>
      emit.group(
          [&](bool) {
            emit.literal(part.prefix, false);
            emit.capture(index, [&] { emit.value(type, false); });
            emit.literal(part.suffix, false);
          },
          min_rounds(part.modifier), false, index, index + 1);
      continue;
    }
    // (?:<prefix>((?:<value>)(?:<suffix><prefix>(?:<value>))*)<suffix>)<? or nothing>
    emit.group(
        [&](bool) {
          emit.literal(part.prefix, false);
          emit.capture(index, [&] {
            emit.value(type, false);
            emit.group(
                [&](bool) {
                  emit.literal(part.suffix, false);
                  emit.literal(part.prefix, false);
                  emit.value(type, false);
                },
                0, true);
          });
          emit.literal(part.suffix, false);
        },
        min_rounds(part.modifier), false, index, index + 1);
  }
  emit.add(Op::match);
}

std::optional<std::vector<std::optional<std::string>>> PartMatcher::exec(std::string_view text,
                                                                         std::size_t* steps) const {
  if (program_.empty()) {
    // Made by the default constructor: no parts, so only the empty text.
    if (steps != nullptr) *steps = 0;
    if (!text.empty()) return std::nullopt;
    return std::vector<std::optional<std::string>>{};
  }
  Machine machine(program_, text, captures_, delimiter_, ignore_case_);
  const bool matched = machine.run();
  if (steps != nullptr) *steps = machine.steps();
  if (!matched) return std::nullopt;
  std::vector<std::optional<std::string>> groups;
  for (const auto& span : machine.values()) {
    if (span) {
      groups.emplace_back(std::string(text.substr(span->first, span->second - span->first)));
    } else {
      groups.emplace_back(std::nullopt);
    }
  }
  return groups;
}

}  // namespace wexen::url
