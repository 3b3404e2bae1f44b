#include "url/url_pattern_init.h"

#include "text/utf8.h"
#include "url/special_schemes.h"
#include "url/url.h"
#include "url/url_pattern_canonicalize.h"
#include "url/url_pattern_parser.h"

namespace wexen::url {

namespace {

// https://urlpattern.spec.whatwg.org/#process-a-base-url-string
std::string process_base_url_string(std::string_view input, InitType type) {
  if (type != InitType::pattern) return std::string(input);
  return escape_pattern_string(input);
}

// https://urlpattern.spec.whatwg.org/#is-an-absolute-pathname
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' && input[1] == '/') || (input[0] == '{' && input[1] == '/');
}

std::string strip_prefix(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return std::string(value);
}

std::string strip_suffix(std::string_view value, char c) {
  if (!value.empty() && value.back() == c) value.remove_suffix(1);
  return std::string(value);
}

// Text given from outside is read as a page would read it: ill-formed UTF-8
// becomes U+FFFD.
std::optional<std::string> well_formed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return text::utf8_with_replacement(*text);
}

}  // namespace

// https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit
Result<UrlPatternInit> process_url_pattern_init(const UrlPatternInit& raw, InitType type) {
  UrlPatternInit init;
  init.protocol = well_formed(raw.protocol);
  init.username = well_formed(raw.username);
  init.password = well_formed(raw.password);
  init.hostname = well_formed(raw.hostname);
  init.port = well_formed(raw.port);
  init.pathname = well_formed(raw.pathname);
  init.search = well_formed(raw.search);
  init.hash = well_formed(raw.hash);
  init.base_url = well_formed(raw.base_url);

  // A pattern starts with nothing given, URL text with empty strings.
  UrlPatternInit result;
  if (type == InitType::url) {
    result.protocol = result.username = result.password = result.hostname = "";
    result.port = result.pathname = result.search = result.hash = "";
  }
  // Components come from the base URL unless the caller gave one at
  // least as specific.
  std::optional<Url> base_url;
  if (init.base_url) {
    base_url = parse(*init.base_url);
    if (!base_url) return fail("Invalid base URL \"" + *init.base_url + "\"");
    const bool has_protocol = init.protocol.has_value();
    const bool has_hostname = init.hostname.has_value();
    const bool has_port = init.port.has_value();
    const bool has_pathname = init.pathname.has_value();
    const bool has_search = init.search.has_value();
    if (!has_protocol) result.protocol = process_base_url_string(base_url->scheme(), type);
    if (type != InitType::pattern && !has_protocol && !has_hostname && !has_port &&
        !init.username) {
      result.username = process_base_url_string(base_url->username(), type);
    }
    if (type != InitType::pattern && !has_protocol && !has_hostname && !has_port &&
        !init.username && !init.password) {
      result.password = process_base_url_string(base_url->password(), type);
    }
    if (!has_protocol && !has_hostname) {
      result.hostname = process_base_url_string(base_url->hostname(), type);
    }
    if (!has_protocol && !has_hostname && !has_port) result.port = base_url->port();
    if (!has_protocol && !has_hostname && !has_port && !has_pathname) {
      result.pathname = process_base_url_string(base_url->pathname(), type);
    }
    if (!has_protocol && !has_hostname && !has_port && !has_pathname && !has_search) {
      result.search = process_base_url_string(base_url->query().value_or(""), type);
    }
    if (!has_protocol && !has_hostname && !has_port && !has_pathname && !has_search && !init.hash) {
      result.hash = process_base_url_string(base_url->fragment().value_or(""), type);
    }
  }
  // Each given component; URL text is canonicalised.
  const bool canonical = type == InitType::url;
  if (init.protocol) {
    std::string stripped = strip_suffix(*init.protocol, ':');
    if (canonical) {
      WEXEN_TRY(value, canonicalize_protocol(stripped));
      stripped = std::move(*value);
    }
    result.protocol = std::move(stripped);
  }
  if (init.username) {
    result.username = *init.username;
    if (canonical) {
      WEXEN_TRY(value, canonicalize_username(*init.username));
      result.username = std::move(*value);
    }
  }
  if (init.password) {
    result.password = *init.password;
    if (canonical) {
      WEXEN_TRY(value, canonicalize_password(*init.password));
      result.password = std::move(*value);
    }
  }
  if (init.hostname) {
    result.hostname = *init.hostname;
    if (canonical) {
      WEXEN_TRY(value, canonicalize_hostname(*init.hostname));
      result.hostname = std::move(*value);
    }
  }
  if (init.port) {
    result.port = *init.port;
    if (canonical) {
      WEXEN_TRY(value, canonicalize_port(*init.port, result.protocol));
      result.port = std::move(*value);
    }
  }
  if (init.pathname) {
    result.pathname = *init.pathname;
    // A relative pathname is resolved against the base URL's path.
    if (base_url && !base_url->has_opaque_path() && !is_absolute_pathname(*result.pathname, type)) {
      const std::string base_path = process_base_url_string(base_url->pathname(), type);
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) {
        result.pathname = base_path.substr(0, slash + 1) + *result.pathname;
      }
    }
    if (canonical) {
      const std::string& protocol = *result.protocol;
      WEXEN_TRY(value, protocol.empty() || is_special_scheme(protocol)
                           ? canonicalize_pathname(*result.pathname)
                           : canonicalize_opaque_pathname(*result.pathname));
      result.pathname = std::move(*value);
    }
  }
  if (init.search) {
    std::string stripped = strip_prefix(*init.search, '?');
    if (canonical) {
      WEXEN_TRY(value, canonicalize_search(stripped));
      stripped = std::move(*value);
    }
    result.search = std::move(stripped);
  }
  if (init.hash) {
    std::string stripped = strip_prefix(*init.hash, '#');
    if (canonical) {
      WEXEN_TRY(value, canonicalize_hash(stripped));
      stripped = std::move(*value);
    }
    result.hash = std::move(stripped);
  }
  return result;
}

}  // namespace wexen::url
