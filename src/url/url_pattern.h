#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "url/url.h"
#include "url/url_pattern_component.h"
#include "url/url_pattern_init.h"

namespace wexen::url {

// A pattern or URL either as one string or piece by piece.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

struct UrlPatternOptions {
  bool ignore_case = false;  // for pathname, search and hash
};

struct UrlPatternComponentResult {
  std::string input;
  // Group name and value, in the order of the groups; no value for a group
  // that took no part in the match.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
  std::vector<UrlPatternInput> inputs;
  UrlPatternComponentResult protocol;
  UrlPatternComponentResult username;
  UrlPatternComponentResult password;
  UrlPatternComponentResult hostname;
  UrlPatternComponentResult port;
  UrlPatternComponentResult pathname;
  UrlPatternComponentResult search;
  UrlPatternComponentResult hash;
};

// A URL pattern: matches URLs component by component (protocol, username,
// password, hostname, port, pathname, search, hash).
class UrlPattern {
 public:
  // Builds a pattern from a pattern string (relative to `base_url` when
  // given) or from components. Fails with a message on a malformed pattern,
  // and with kRegexpGroupsUnsupported on a regular-expression group.
  static Result<UrlPattern> create(const UrlPatternInput& input,
                                   std::optional<std::string_view> base_url = std::nullopt,
                                   UrlPatternOptions options = {});

  // The match of a URL string (relative to `base_url` when given) or of
  // components; nothing when it does not match or the URL does not parse.
  // Fails only when `base_url` is given with components (it belongs in
  // them).
  Result<std::optional<UrlPatternResult>> exec(
      const UrlPatternInput& input, std::optional<std::string_view> base_url = std::nullopt) const;
  std::optional<UrlPatternResult> exec(const Url& url) const;

  bool test(const Url& url) const { return exec(url).has_value(); }
  bool test(std::string_view url) const;

  // The normalised pattern string of each component.
  const std::string& protocol() const { return protocol_.pattern_string; }
  const std::string& username() const { return username_.pattern_string; }
  const std::string& password() const { return password_.pattern_string; }
  const std::string& hostname() const { return hostname_.pattern_string; }
  const std::string& port() const { return port_.pattern_string; }
  const std::string& pathname() const { return pathname_.pattern_string; }
  const std::string& search() const { return search_.pattern_string; }
  const std::string& hash() const { return hash_.pattern_string; }

 private:
  struct Values {
    std::string protocol, username, password, hostname, port, pathname, search, hash;
  };
  std::optional<UrlPatternResult> match(const Values& values,
                                        std::vector<UrlPatternInput> inputs) const;

  UrlPatternComponent protocol_;
  UrlPatternComponent username_;
  UrlPatternComponent password_;
  UrlPatternComponent hostname_;
  UrlPatternComponent port_;
  UrlPatternComponent pathname_;
  UrlPatternComponent search_;
  UrlPatternComponent hash_;
};

}  // namespace wexen::url
