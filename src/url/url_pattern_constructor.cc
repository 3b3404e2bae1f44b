// Splits a pattern string into its components. It reads tokens rather than
// code points so that pattern syntax (":name", "*", "{...}") is never taken
// for a component separator, and it canonicalises nothing: that happens when
// each component is compiled.

#include "url/url_pattern_canonicalize.h"
#include "url/url_pattern_component.h"
#include "url/url_pattern_init.h"
#include "url/url_pattern_tokenizer.h"
#include "url/url_pattern_unicode.h"

namespace wexen::url {

namespace {

enum class ParseState {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done,
};

// https://urlpattern.spec.whatwg.org/#constructor-string-parser
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  Result<UrlPatternInit> run() {
    // Token by token until the end token:
    while (token_index_ < tokens_.size()) {
      // Each token moves the index by one unless a state change says otherwise.
      token_increment_ = 1;
      // At the end token:
      if (tokens_[token_index_].type == TokenType::end) {
        if (state_ == ParseState::init) {
          // No protocol: a relative pattern, starting at a pathname, a
          // search or a hash.
          rewind();
          if (is_hash_prefix()) {
            change_state(ParseState::hash, 1);
          } else if (is_search_prefix()) {
            change_state(ParseState::search, 1);
          } else {
            change_state(ParseState::pathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == ParseState::authority) {
          // No "@": no user name or password.
          rewind_and_set_state(ParseState::hostname);
          token_index_ += token_increment_;
          continue;
        }
        change_state(ParseState::done, 0);
        break;
      }
      // Separators inside "{...}" do not count.
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      // Inside a group only its closing "}" is looked at.
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      // What ends the current component depends on the state.
      switch (state_) {
        case ParseState::init:
          if (is_protocol_suffix()) rewind_and_set_state(ParseState::protocol);
          break;
        case ParseState::protocol:
          if (is_protocol_suffix()) {
            WEXEN_TRY_STATUS(compute_protocol_matches_special_scheme());
            ParseState next_state = ParseState::pathname;
            std::size_t skip = 1;
            if (next_is_authority_slashes()) {
              next_state = ParseState::authority;
              skip = 3;
            } else if (protocol_matches_special_scheme_) {
              next_state = ParseState::authority;
            }
            change_state(next_state, skip);
          }
          break;
        case ParseState::authority:
          if (is_identity_terminator()) {
            rewind_and_set_state(ParseState::username);
          } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
            rewind_and_set_state(ParseState::hostname);
          }
          break;
        case ParseState::username:
          if (is_password_prefix()) {
            change_state(ParseState::password, 1);
          } else if (is_identity_terminator()) {
            change_state(ParseState::hostname, 1);
          }
          break;
        case ParseState::password:
          if (is_identity_terminator()) change_state(ParseState::hostname, 1);
          break;
        case ParseState::hostname:
          if (is_ipv6_open()) {
            ++hostname_ipv6_bracket_depth_;
          } else if (is_ipv6_close()) {
            --hostname_ipv6_bracket_depth_;
          } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
            change_state(ParseState::port, 1);
          } else if (is_pathname_start()) {
            change_state(ParseState::pathname, 0);
          } else if (is_search_prefix()) {
            change_state(ParseState::search, 1);
          } else if (is_hash_prefix()) {
            change_state(ParseState::hash, 1);
          }
          break;
        case ParseState::port:
          if (is_pathname_start()) {
            change_state(ParseState::pathname, 0);
          } else if (is_search_prefix()) {
            change_state(ParseState::search, 1);
          } else if (is_hash_prefix()) {
            change_state(ParseState::hash, 1);
          }
          break;
        case ParseState::pathname:
          if (is_search_prefix()) {
            change_state(ParseState::search, 1);
          } else if (is_hash_prefix()) {
            change_state(ParseState::hash, 1);
          }
          break;
        case ParseState::search:
          if (is_hash_prefix()) change_state(ParseState::hash, 1);
          break;
        case ParseState::hash:
        case ParseState::done:
          break;
      }
      // On to the next token.
      token_index_ += token_increment_;
    }
    // A host without a port means the default port; "*" must be written
    // to allow any.
    if (result_.hostname && !result_.port) result_.port = "";
    return result_;
  }

 private:
  std::optional<std::string>* field(ParseState state) {
    switch (state) {
      case ParseState::protocol:
        return &result_.protocol;
      case ParseState::username:
        return &result_.username;
      case ParseState::password:
        return &result_.password;
      case ParseState::hostname:
        return &result_.hostname;
      case ParseState::port:
        return &result_.port;
      case ParseState::pathname:
        return &result_.pathname;
      case ParseState::search:
        return &result_.search;
      case ParseState::hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  static bool is_one_of(ParseState state, std::initializer_list<ParseState> states) {
    for (ParseState s : states) {
      if (s == state) return true;
    }
    return false;
  }

  // https://urlpattern.spec.whatwg.org/#change-state
  void change_state(ParseState new_state, std::size_t skip) {
    using enum ParseState;
    // The component just read takes its text.
    if (auto* target = field(state_)) *target = make_component_string();
    // Components skipped over become empty rather than wildcards.
    if (state_ != init && new_state != done) {
      if (is_one_of(state_, {protocol, authority, username, password}) &&
          is_one_of(new_state, {port, pathname, search, hash}) && !result_.hostname) {
        result_.hostname = "";
      }
      if (is_one_of(state_, {protocol, authority, username, password, hostname, port}) &&
          is_one_of(new_state, {search, hash}) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (is_one_of(state_, {protocol, authority, username, password, hostname, port, pathname}) &&
          new_state == hash && !result_.search) {
        result_.search = "";
      }
    }
    // Then the new state starts at the next component's first token.
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  // https://urlpattern.spec.whatwg.org/#rewind
  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  // https://urlpattern.spec.whatwg.org/#rewind-and-set-state
  void rewind_and_set_state(ParseState state) {
    rewind();
    state_ = state;
  }

  const Token& safe_token(std::size_t index) const {
    if (index < tokens_.size()) return tokens_[index];
    return tokens_.back();
  }

  bool is_non_special_pattern_char(std::size_t index, char32_t value) const {
    const Token& token = safe_token(index);
    if (token.value.size() != 1 || token.value[0] != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_char ||
           token.type == TokenType::invalid_char;
  }

  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, U':'); }

  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, U'/') &&
           is_non_special_pattern_char(token_index_ + 2, U'/');
  }

  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, U'@'); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, U':'); }
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, U':'); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, U'/'); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, U'#'); }
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, U'['); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, U']'); }

  // A "?" right after a group is that group's modifier, not a search.
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, U'?')) return true;
    if (tokens_[token_index_].value != U"?") return false;
    if (token_index_ == 0) return true;
    const TokenType previous = safe_token(token_index_ - 1).type;
    return previous != TokenType::name && previous != TokenType::regexp &&
           previous != TokenType::close && previous != TokenType::asterisk;
  }

  bool is_group_open() const { return tokens_[token_index_].type == TokenType::open; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::close; }

  // https://urlpattern.spec.whatwg.org/#make-a-component-string
  std::string make_component_string() const {
    const Token& token = tokens_[token_index_];
    const std::size_t start = safe_token(component_start_).index;
    return to_utf8(input_.substr(start, token.index - start));
  }

  // https://urlpattern.spec.whatwg.org/#compute-protocol-matches-a-special-scheme-flag
  // The protocol is compiled early: whether it matches a special scheme
  // decides whether an authority follows and what an empty path means.
  Status compute_protocol_matches_special_scheme() {
    const std::string protocol = make_component_string();
    WEXEN_TRY(component, compile_component(protocol, canonicalize_protocol, default_options()));
    if (protocol_component_matches_special_scheme(*component)) {
      protocol_matches_special_scheme_ = true;
    }
    return {};
  }

  std::u32string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  std::ptrdiff_t hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  ParseState state_ = ParseState::init;
};

}  // namespace

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string
Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
  const std::u32string code_points = to_code_points(input);
  WEXEN_TRY(tokens, tokenize(code_points, TokenizePolicy::lenient));
  return ConstructorStringParser(code_points, std::move(*tokens)).run();
}

}  // namespace wexen::url
