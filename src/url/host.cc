#include "url/host.h"

#include "url/code_points.h"
#include "url/idna.h"
#include "url/ipv4.h"
#include "url/ipv6.h"
#include "url/percent_encoding.h"

namespace wexen::url {

// https://url.spec.whatwg.org/#concept-host-parser
std::optional<Host> parse_host(std::string_view input, bool is_opaque) {
  // "[...]" is an IPv6 address.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    const std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    std::string serialized = "[";
    serialized += serialize_ipv6(*address);
    serialized += ']';
    return Host{HostKind::ipv6, std::move(serialized)};
  }
  // An opaque host for a URL that is not special.
  if (is_opaque) return parse_opaque_host(input);
  // Callers never pass the empty string here; refuse it rather than
  // guess.
  if (input.empty()) return std::nullopt;
  // Percent-decode, then UTF-8 decode (domain_to_ascii reads ill-formed
  // bytes as U+FFFD).
  const std::string domain = percent_decode(input);
  // The domain in its ASCII form (IDNA), or a failure.
  std::optional<std::string> ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return std::nullopt;
  // A domain whose last label is a number is an IPv4 address, or
  // nothing.
  if (ends_in_a_number(*ascii_domain)) {
    const std::optional<std::uint32_t> address = parse_ipv4(*ascii_domain);
    if (!address) return std::nullopt;
    return Host{HostKind::ipv4, serialize_ipv4(*address)};
  }
  // Any other domain is the host.
  return Host{HostKind::domain, std::move(*ascii_domain)};
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
std::optional<Host> parse_opaque_host(std::string_view input) {
  // Forbidden host code points fail; other code points and a stray "%" are
  // validation errors only.
  for (char ch : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) return std::nullopt;
  }
  // The rest is percent-encoded as C0 controls need.
  std::string serialized = percent_encode(input, EncodeSet::c0_control);
  const HostKind kind = serialized.empty() ? HostKind::empty : HostKind::opaque;
  return Host{kind, std::move(serialized)};
}

}  // namespace wexen::url
