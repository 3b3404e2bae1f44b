#include "url/url_pattern_parser.h"

#include <initializer_list>
#include <optional>

#include "url/url_pattern_tokenizer.h"
#include "url/url_pattern_unicode.h"

namespace wexen::url {

namespace {

const Token* const kNoToken = nullptr;

std::string modifier_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::zero_or_more:
      return "*";
    case PartModifier::optional:
      return "?";
    case PartModifier::one_or_more:
      return "+";
    case PartModifier::none:
      break;
  }
  return "";
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Appends pieces one by one (building temporaries with operator+ trips a
// false -Wrestrict warning of GCC 12).
void append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) out.append(piece);
}

// https://urlpattern.spec.whatwg.org/#pattern-parser
class PatternParser {
 public:
  PatternParser(const PatternOptions& options, const EncodingCallback& encode)
      : options_(options),
        encode_(encode),
        segment_wildcard_regexp_(generate_segment_wildcard_regexp(options)) {}

  Result<std::vector<Part>> run(std::u32string_view input) {
    WEXEN_TRY(tokens, tokenize(input, TokenizePolicy::strict));
    tokens_ = std::move(*tokens);

    while (index_ < tokens_.size()) {
      // Looks for <prefix char><name><regexp><modifier>, any of them absent.
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        std::string prefix;
        if (char_token != nullptr) prefix = to_utf8(char_token->value);
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        WEXEN_TRY_STATUS(maybe_add_part_from_pending_fixed_value());
        const Token* modifier_token = try_consume_modifier();
        WEXEN_TRY_STATUS(add_part(prefix, name_token, regexp_or_wildcard, "", modifier_token));
        continue;
      }
      // No group: buffer the fixed text so that it becomes one part.
      const Token* fixed_token = char_token;
      if (fixed_token == nullptr) fixed_token = try_consume(TokenType::escaped_char);
      if (fixed_token != nullptr) {
        pending_fixed_value_ += to_utf8(fixed_token->value);
        continue;
      }
      // Looks for <open><prefix text><name><regexp><suffix text><close><modifier>.
      if (try_consume(TokenType::open) != nullptr) {
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        if (try_consume(TokenType::close) == nullptr) return fail("Unbalanced \"{\" in pattern");
        const Token* modifier_token = try_consume_modifier();
        WEXEN_TRY_STATUS(add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier_token));
        continue;
      }
      WEXEN_TRY_STATUS(maybe_add_part_from_pending_fixed_value());
      if (try_consume(TokenType::end) == nullptr) {
        return fail("Unexpected character in pattern at position " +
                    std::to_string(tokens_[index_].index));
      }
    }
    return std::move(parts_);
  }

 private:
  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-token
  const Token* try_consume(TokenType type) {
    const Token& next = tokens_[index_];
    if (next.type != type) return kNoToken;
    ++index_;
    return &next;
  }

  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-modifier-token
  const Token* try_consume_modifier() {
    if (const Token* token = try_consume(TokenType::other_modifier)) return token;
    return try_consume(TokenType::asterisk);
  }

  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-regexp-or-wildcard-token
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::regexp);
    if (name_token == nullptr && token == nullptr) token = try_consume(TokenType::asterisk);
    return token;
  }

  // https://urlpattern.spec.whatwg.org/#consume-text
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume(TokenType::character);
      if (token == nullptr) token = try_consume(TokenType::escaped_char);
      if (token == nullptr) break;
      result += to_utf8(token->value);
    }
    return result;
  }

  // https://urlpattern.spec.whatwg.org/#maybe-add-a-part-from-the-pending-fixed-value
  Status maybe_add_part_from_pending_fixed_value() {
    if (pending_fixed_value_.empty()) return {};
    WEXEN_TRY(encoded, encode_(pending_fixed_value_));
    pending_fixed_value_.clear();
    parts_.push_back(
        Part{PartType::fixed_text, std::move(*encoded), PartModifier::none, "", "", ""});
    return {};
  }

  // https://urlpattern.spec.whatwg.org/#add-a-part
  Status add_part(const std::string& prefix, const Token* name_token,
                  const Token* regexp_or_wildcard, const std::string& suffix,
                  const Token* modifier_token) {
    // The modifier token, if any, says how often the part may occur.
    PartModifier modifier = PartModifier::none;
    if (modifier_token != nullptr) {
      if (modifier_token->value == U"?") {
        modifier = PartModifier::optional;
      } else if (modifier_token->value == U"*") {
        modifier = PartModifier::zero_or_more;
      } else if (modifier_token->value == U"+") {
        modifier = PartModifier::one_or_more;
      }
    }
    // A plain "{text}" joins the surrounding fixed text.
    if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == PartModifier::none) {
      pending_fixed_value_ += prefix;
      return {};
    }
    // The fixed text so far becomes a part of its own first.
    if (auto added = maybe_add_part_from_pending_fixed_value(); !added) return added;
    // "{text}?" and the like: fixed text with a modifier.
    if (name_token == nullptr && regexp_or_wildcard == nullptr) {
      if (prefix.empty()) return {};
      WEXEN_TRY(encoded, encode_(prefix));
      parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, "", "", ""});
      return {};
    }
    // An expression equal to a wildcard's is that wildcard.
    std::string regexp_value;
    if (regexp_or_wildcard == nullptr) {
      regexp_value = segment_wildcard_regexp_;
    } else if (regexp_or_wildcard->type == TokenType::asterisk) {
      regexp_value = kFullWildcardRegexp;
    } else {
      regexp_value = to_utf8(regexp_or_wildcard->value);
    }
    PartType type = PartType::regexp;
    if (regexp_value == segment_wildcard_regexp_) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    // The group's name: the one written, or the next number for an unnamed regular expression or
    // wildcard; names are unique.
    std::string name;
    if (name_token != nullptr) {
      name = to_utf8(name_token->value);
    } else if (regexp_or_wildcard != nullptr) {
      name = std::to_string(next_numeric_name_);
      ++next_numeric_name_;
    }
    for (const Part& part : parts_) {
      if (part.name == name) return fail("Duplicate group name \"" + name + "\" in pattern");
    }
    // The part, with its prefix and suffix encoded for the component.
    WEXEN_TRY(encoded_prefix, encode_(prefix));
    WEXEN_TRY(encoded_suffix, encode_(suffix));
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return {};
  }

  const PatternOptions& options_;
  const EncodingCallback& encode_;
  const std::string segment_wildcard_regexp_;
  std::vector<Token> tokens_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
};

bool starts_with_name_code_point(std::string_view text) {
  return !text.empty() && is_identifier_part(first_code_point(text));
}

}  // namespace

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
Result<std::vector<Part>> parse_pattern_string(std::u32string_view input,
                                               const PatternOptions& options,
                                               const EncodingCallback& encode) {
  return PatternParser(options, encode).run(input);
}

// https://urlpattern.spec.whatwg.org/#generate-a-segment-wildcard-regexp
std::string generate_segment_wildcard_regexp(const PatternOptions& options) {
  std::string result;
  append(result, {"[^", escape_regexp_string(options.delimiter), "]+?"});
  return result;
}

// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
std::string escape_regexp_string(std::string_view input) {
  std::string result;
  for (char c : input) {
    switch (c) {
      case '.':
      case '+':
      case '*':
      case '?':
      case '^':
      case '$':
      case '{':
      case '}':
      case '(':
      case ')':
      case '[':
      case ']':
      case '|':
      case '/':
      case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
std::string escape_pattern_string(std::string_view input) {
  std::string result;
  for (char c : input) {
    switch (c) {
      case '+':
      case '*':
      case '?':
      case ':':
      case '{':
      case '}':
      case '(':
      case ')':
      case '\\':
        result.push_back('\\');
        break;
      default:
        break;
    }
    result.push_back(c);
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list
std::pair<std::string, std::vector<std::string>> generate_regular_expression(
    const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result = "^";
  std::vector<std::string> names;
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_regexp_string(part.value);
      } else {
        append(result,
               {"(?:", escape_regexp_string(part.value), ")", modifier_string(part.modifier)});
      }
      continue;
    }
    names.push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::segment_wildcard) {
      regexp_value = generate_segment_wildcard_regexp(options);
    } else if (part.type == PartType::full_wildcard) {
      regexp_value = kFullWildcardRegexp;
    }
    const bool repeats =
        part.modifier == PartModifier::zero_or_more || part.modifier == PartModifier::one_or_more;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (!repeats) {
        append(result, {"(", regexp_value, ")", modifier_string(part.modifier)});
      } else {
        append(result, {"((?:", regexp_value, ")", modifier_string(part.modifier), ")"});
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (!repeats) {
      append(result,
             {"(?:", prefix, "(", regexp_value, ")", suffix, ")", modifier_string(part.modifier)});
      continue;
    }
    append(result, {"(?:", prefix, "((?:", regexp_value, ")(?:", suffix, prefix,
                    "(?:", regexp_value, "))*)", suffix, ")"});
    if (part.modifier == PartModifier::zero_or_more) result += "?";
  }
  result += "$";
  return {result, names};
}

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += '{';
      result += escape_pattern_string(part.value);
      result += '}';
      result += modifier_string(part.modifier);
      continue;
    }
    const bool custom_name = !is_ascii_digit(part.name.front());
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // A named group followed by text that could continue its name needs
    // braces to end the name.
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping = starts_with_name_code_point(next->value);
      } else {
        needs_grouping = is_ascii_digit(next->name.front());
      }
    }
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::fixed_text && !previous->value.empty() &&
        !options.prefix.empty() && previous->value.back() == options.prefix.front()) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) append(result, {":", part.name});
    if (part.type == PartType::regexp) {
      append(result, {"(", part.value, ")"});
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      append(result, {"(", generate_segment_wildcard_regexp(options), ")"});
    } else if (part.type == PartType::full_wildcard) {
      if (!custom_name &&
          (previous == nullptr || previous->type == PartType::fixed_text ||
           previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        append(result, {"(", kFullWildcardRegexp, ")"});
      }
    }
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        starts_with_name_code_point(part.suffix)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_string(part.modifier);
  }
  return result;
}

}  // namespace wexen::url
