#include "url/url_pattern_canonicalize.h"

#include "text/utf8.h"
#include "url/percent_encoding.h"
#include "url/special_schemes.h"
#include "url/url.h"

namespace wexen::url {

namespace {

std::unexpected<std::string> invalid(std::string_view component, std::string_view value) {
  return fail("Invalid " + std::string(component) + " \"" + std::string(value) + "\"");
}

// A URL record to run the parser against. Its scheme decides the encode set
// and default port that the parser applies; "dummy" stands for a URL that
// is not special.
Url dummy_url(std::string_view text) {
  return *parse(text);
}

}  // namespace

// https://urlpattern.spec.whatwg.org/#canonicalize-a-protocol
Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // The scheme setter's restrictions do not apply here, so the protocol is
  // parsed as the scheme of a whole URL.
  const auto parsed = parse(std::string(value) + "://dummy.test");
  if (!parsed) return invalid("protocol", value);
  return parsed->scheme();
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-username
Result<std::string> canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  return percent_encode(text::utf8_with_replacement(value), EncodeSet::userinfo);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-password
Result<std::string> canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  return percent_encode(text::utf8_with_replacement(value), EncodeSet::userinfo);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hostname
Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // A special URL, so that the host gets the domain rules (IDNA, forbidden
  // code points, IPv4 forms) that the URLs it is matched against got.
  Url url = dummy_url("https://dummy.invalid/");
  if (!basic_parse(value, nullptr, url, State::hostname)) return invalid("hostname", value);
  return url.hostname();
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-ipv6-hostname
Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-port
Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  Url url = protocol && is_special_scheme(*protocol)
                ? dummy_url(std::string(*protocol) + "://dummy.invalid/")
                : dummy_url("dummy://dummy.invalid/");
  if (!basic_parse(value, nullptr, url, State::port)) return invalid("port", value);
  return url.port();
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-pathname
Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // The parser would make a pathname start with "/"; a piece in the middle
  // of a pattern must not get one, so it is given a "/-" of its own that is
  // cut off again (the "-" keeps a leading "." from reading as "/.").
  const bool leading_slash = value.front() == '/';
  std::string modified = leading_slash ? "" : "/-";
  modified += value;
  Url url;  // a new URL record: no scheme, not special
  if (!basic_parse(modified, nullptr, url, State::path_start)) return invalid("pathname", value);
  std::string result = url.pathname();
  if (!leading_slash) result.erase(0, 2);
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-opaque-pathname
Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url("dummy:");
  if (!basic_parse(value, nullptr, url, State::opaque_path)) return invalid("pathname", value);
  return url.pathname();
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-search
Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url("dummy:?");
  if (!basic_parse(value, nullptr, url, State::query)) return invalid("search", value);
  return url.query().value_or("");
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hash
Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url("dummy:#");
  if (!basic_parse(value, nullptr, url, State::fragment)) return invalid("hash", value);
  return url.fragment().value_or("");
}

}  // namespace wexen::url
