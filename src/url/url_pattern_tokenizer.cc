#include "url/url_pattern_tokenizer.h"

#include "url/url_pattern_unicode.h"

namespace wexen::url {

namespace {

bool is_ascii(char32_t c) {
  return c <= 0x7F;
}

// https://urlpattern.spec.whatwg.org/#tokenizer
class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run() {
    // One token at a time until the end of input:
    while (index_ < input_.size()) {
      // the next code point;
      seek_and_get_next_code_point(index_);
      // "*" is the full wildcard (or the "*" modifier);
      if (code_point_ == U'*') {
        add_token_with_default_position_and_length(TokenType::asterisk);
        continue;
      }
      // "+" and "?" are modifiers;
      if (code_point_ == U'+' || code_point_ == U'?') {
        add_token_with_default_position_and_length(TokenType::other_modifier);
        continue;
      }
      // an escape: the backslash and the code point after it;
      if (code_point_ == U'\\') {
        if (index_ == input_.size() - 1) {
          if (!process_tokenizing_error(next_index_, index_)) return error();
          continue;
        }
        const std::size_t escaped_index = next_index_;
        get_next_code_point();
        add_token_with_default_length(TokenType::escaped_char, next_index_, escaped_index);
        continue;
      }
      // "{" and "}" open and close a group;
      if (code_point_ == U'{') {
        add_token_with_default_position_and_length(TokenType::open);
        continue;
      }
      if (code_point_ == U'}') {
        add_token_with_default_position_and_length(TokenType::close);
        continue;
      }
      // ":" and a name: a named group;
      if (code_point_ == U':') {
        std::size_t name_position = next_index_;
        const std::size_t name_start = name_position;
        while (name_position < input_.size()) {
          seek_and_get_next_code_point(name_position);
          const bool first = name_position == name_start;
          const bool valid =
              first ? is_identifier_start(code_point_) : is_identifier_part(code_point_);
          if (!valid) break;
          name_position = next_index_;
        }
        if (name_position <= name_start) {
          if (!process_tokenizing_error(name_start, index_)) return error();
          continue;
        }
        add_token_with_default_length(TokenType::name, name_position, name_start);
        continue;
      }
      // "(" opens a regular expression group;
      if (code_point_ == U'(') {
        if (!regexp()) return error();
        continue;
      }
      // anything else is a character.
      add_token_with_default_position_and_length(TokenType::character);
    }
    // The list ends with an end token.
    add_token_with_default_length(TokenType::end, index_, index_);
    return std::move(tokens_);
  }

 private:
  // The regular expression after "(", up to its balancing ")"; false only
  // when a strict tokenizing error stops everything.
  bool regexp() {
    std::size_t depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    bool error = false;
    while (regexp_position < input_.size()) {
      seek_and_get_next_code_point(regexp_position);
      if (!is_ascii(code_point_)) {
        if (!process_tokenizing_error(regexp_start, index_)) return false;
        error = true;
        break;
      }
      if (regexp_position == regexp_start && code_point_ == U'?') {
        if (!process_tokenizing_error(regexp_start, index_)) return false;
        error = true;
        break;
      }
      if (code_point_ == U'\\') {
        if (regexp_position == input_.size() - 1) {
          if (!process_tokenizing_error(regexp_start, index_)) return false;
          error = true;
          break;
        }
        get_next_code_point();
        if (!is_ascii(code_point_)) {
          if (!process_tokenizing_error(regexp_start, index_)) return false;
          error = true;
          break;
        }
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        --depth;
        if (depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        if (regexp_position == input_.size() - 1) {
          if (!process_tokenizing_error(regexp_start, index_)) return false;
          error = true;
          break;
        }
        const std::size_t temporary_position = next_index_;
        get_next_code_point();
        // Only non-capturing groups "(?" may nest.
        if (code_point_ != U'?') {
          if (!process_tokenizing_error(regexp_start, index_)) return false;
          error = true;
          break;
        }
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    if (error) return true;
    if (depth != 0) return process_tokenizing_error(regexp_start, index_);
    const std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) return process_tokenizing_error(regexp_start, index_);
    add_token(TokenType::regexp, regexp_position, regexp_start, regexp_length);
    return true;
  }

  void get_next_code_point() {
    code_point_ = input_[next_index_];
    ++next_index_;
  }

  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    Token token;
    token.type = type;
    token.index = index_;
    token.value = std::u32string(input_.substr(value_position, value_length));
    tokens_.push_back(std::move(token));
    index_ = next_position;
  }

  void add_token_with_default_length(TokenType type, std::size_t next_position,
                                     std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }

  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  // False when the policy is strict: the whole tokenizing fails.
  // https://urlpattern.spec.whatwg.org/#process-a-tokenizing-error
  bool process_tokenizing_error(std::size_t next_position, std::size_t value_position) {
    if (policy_ == TokenizePolicy::strict) {
      error_index_ = index_;
      return false;
    }
    add_token_with_default_length(TokenType::invalid_char, next_position, value_position);
    return true;
  }

  std::unexpected<std::string> error() const {
    return fail("Invalid pattern syntax at position " + std::to_string(error_index_));
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
  std::size_t error_index_ = 0;
};

}  // namespace

// https://urlpattern.spec.whatwg.org/#tokenize
Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace wexen::url
