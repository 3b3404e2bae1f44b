#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexen::url {

// States of the basic URL parser; a state override starts the parser in one
// of them and lets it change only that component (used by the URL pattern
// canonicalisers).
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

enum class HostKind { domain, ipv4, ipv6, opaque, empty };

// A parsed URL record with the getters of the web's URL interface.
class Url {
 public:
  // Getters, as a page script sees them on a URL object.
  std::string href() const;
  std::string protocol() const;  // scheme + ":"
  std::string username() const;
  std::string password() const;
  std::string host() const;      // hostname + (":" + port when a port is set)
  std::string hostname() const;  // "[...]" for IPv6
  std::string port() const;      // "" when the port is the default or absent
  std::string pathname() const;
  std::string search() const;  // "" or "?" + query
  std::string hash() const;    // "" or "#" + fragment
  std::string origin() const;  // "null" for opaque origins

  // The record itself.
  const std::string& scheme() const { return scheme_; }  // lower case, no ":"
  bool is_special() const;
  bool has_credentials() const { return !username_.empty() || !password_.empty(); }
  bool has_host() const { return host_.has_value(); }
  std::optional<HostKind> host_kind() const { return host_kind_; }
  std::optional<std::uint16_t> port_number() const { return port_; }
  bool has_opaque_path() const { return opaque_path_; }
  const std::vector<std::string>& path_segments() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  bool operator==(const Url& other) const { return href() == other.href(); }

 private:
  friend bool basic_parse(std::string_view input, const Url* base, Url& url,
                          std::optional<State> state_override);
  friend class BasicParser;  // the state machine behind basic_parse

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialized host
  std::optional<HostKind> host_kind_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;  // one element holding the opaque path when opaque_path_
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Parses `input` (UTF-8) against an optional base; nothing on failure. This
// is what `new URL(input, base)` does in a page.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The basic URL parser. With a state override it edits `url` in place and
// returns false on failure; without one it fills `url` from scratch.
bool basic_parse(std::string_view input, const Url* base, Url& url,
                 std::optional<State> state_override = std::nullopt);

}  // namespace wexen::url
