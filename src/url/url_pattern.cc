#include "url/url_pattern.h"

#include "url/special_schemes.h"
#include "url/url_pattern_canonicalize.h"

namespace wexen::url {

namespace {

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
bool hostname_pattern_is_ipv6_address(std::string_view input) {
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

Result<std::string> canonicalize_port_alone(std::string_view value) {
  return canonicalize_port(value);
}

UrlPatternComponentResult component_result(const UrlPatternComponent& component, std::string input,
                                           std::vector<std::optional<std::string>> values) {
  UrlPatternComponentResult result;
  result.input = std::move(input);
  for (std::size_t i = 0; i < values.size(); ++i) {
    result.groups.emplace_back(component.group_names[i], std::move(values[i]));
  }
  return result;
}

}  // namespace

// https://urlpattern.spec.whatwg.org/#url-pattern-create
Result<UrlPattern> UrlPattern::create(const UrlPatternInput& input,
                                      std::optional<std::string_view> base_url,
                                      UrlPatternOptions options) {
  // The components: from a pattern string (a relative one needs a base URL), or as given (then the
  // base URL belongs among them).
  UrlPatternInit init;
  if (const auto* text = std::get_if<std::string>(&input)) {
    WEXEN_TRY(parsed, parse_constructor_string(*text));
    init = std::move(*parsed);
    if (!base_url && !init.protocol) {
      return fail("The URL pattern \"" + *text + "\" is relative and has no base URL");
    }
    if (base_url) init.base_url = std::string(*base_url);
  } else {
    if (base_url) return fail("A base URL belongs inside the URL pattern's components");
    init = std::get<UrlPatternInit>(input);
  }
  // Components given nowhere match anything.
  WEXEN_TRY(processed, process_url_pattern_init(init, InitType::pattern));
  for (auto* member :
       {&processed->protocol, &processed->username, &processed->password, &processed->hostname,
        &processed->port, &processed->pathname, &processed->search, &processed->hash}) {
    if (!*member) *member = "*";
  }
  // An explicit default port is the same as no port.
  if (is_special_scheme(*processed->protocol)) {
    if (const auto port = default_port(*processed->protocol);
        port && *processed->port == std::to_string(*port)) {
      processed->port = "";
    }
  }
  // Each component compiled with its own canonicalisation and options.
  UrlPattern pattern;
  auto compile = [](Result<UrlPatternComponent>&& compiled, UrlPatternComponent& into) -> Status {
    if (!compiled) return std::unexpected(compiled.error());
    into = std::move(*compiled);
    return {};
  };
  Status status =
      compile(compile_component(*processed->protocol, canonicalize_protocol, default_options()),
              pattern.protocol_);
  if (status) {
    status =
        compile(compile_component(*processed->username, canonicalize_username, default_options()),
                pattern.username_);
  }
  if (status) {
    status =
        compile(compile_component(*processed->password, canonicalize_password, default_options()),
                pattern.password_);
  }
  if (status) {
    status = compile(compile_component(*processed->hostname,
                                       hostname_pattern_is_ipv6_address(*processed->hostname)
                                           ? EncodingCallback(canonicalize_ipv6_hostname)
                                           : EncodingCallback(canonicalize_hostname),
                                       hostname_options()),
                     pattern.hostname_);
  }
  if (status) {
    status =
        compile(compile_component(*processed->port, canonicalize_port_alone, default_options()),
                pattern.port_);
  }
  PatternOptions compile_options = default_options();
  compile_options.ignore_case = options.ignore_case;
  if (status) {
    if (protocol_component_matches_special_scheme(pattern.protocol_)) {
      PatternOptions path_options = pathname_options();
      path_options.ignore_case = options.ignore_case;
      status = compile(compile_component(*processed->pathname, canonicalize_pathname, path_options),
                       pattern.pathname_);
    } else {
      status = compile(
          compile_component(*processed->pathname, canonicalize_opaque_pathname, compile_options),
          pattern.pathname_);
    }
  }
  if (status) {
    status = compile(compile_component(*processed->search, canonicalize_search, compile_options),
                     pattern.search_);
  }
  if (status) {
    status = compile(compile_component(*processed->hash, canonicalize_hash, compile_options),
                     pattern.hash_);
  }
  if (!status) return std::unexpected(status.error());
  return pattern;
}

Result<std::optional<UrlPatternResult>> UrlPattern::exec(
    const UrlPatternInput& input, std::optional<std::string_view> base_url) const {
  std::vector<UrlPatternInput> inputs{input};
  if (const auto* init = std::get_if<UrlPatternInit>(&input)) {
    if (base_url) return fail("A base URL belongs inside the URL's components");
    // Components that cannot be canonicalised match nothing.
    const auto applied = process_url_pattern_init(*init, InitType::url);
    if (!applied) return std::optional<UrlPatternResult>();
    return match(
        Values{*applied->protocol, *applied->username, *applied->password, *applied->hostname,
               *applied->port, *applied->pathname, *applied->search, *applied->hash},
        std::move(inputs));
  }
  std::optional<Url> base;
  if (base_url) {
    base = parse(*base_url);
    if (!base) return std::optional<UrlPatternResult>();
    inputs.emplace_back(std::string(*base_url));
  }
  const auto url = parse(std::get<std::string>(input), base ? &*base : nullptr);
  if (!url) return std::optional<UrlPatternResult>();
  auto result = exec(*url);
  if (result) result->inputs = std::move(inputs);
  return result;
}

std::optional<UrlPatternResult> UrlPattern::exec(const Url& url) const {
  return match(Values{url.scheme(), url.username(), url.password(), url.hostname(), url.port(),
                      url.pathname(), url.query().value_or(""), url.fragment().value_or("")},
               {});
}

bool UrlPattern::test(std::string_view url) const {
  const auto result = exec(UrlPatternInput(std::string(url)));
  return result && result->has_value();
}

// https://urlpattern.spec.whatwg.org/#url-pattern-match
std::optional<UrlPatternResult> UrlPattern::match(const Values& values,
                                                  std::vector<UrlPatternInput> inputs) const {
  const std::pair<const UrlPatternComponent*, const std::string*> components[] = {
      {&protocol_, &values.protocol}, {&username_, &values.username},
      {&password_, &values.password}, {&hostname_, &values.hostname},
      {&port_, &values.port},         {&pathname_, &values.pathname},
      {&search_, &values.search},     {&hash_, &values.hash},
  };
  UrlPatternResult result;
  UrlPatternComponentResult* outputs[] = {&result.protocol, &result.username, &result.password,
                                          &result.hostname, &result.port,     &result.pathname,
                                          &result.search,   &result.hash};
  for (std::size_t i = 0; i < std::size(components); ++i) {
    const auto& [component, value] = components[i];
    auto groups = component->matcher.exec(*value);
    if (!groups) return std::nullopt;
    *outputs[i] = component_result(*component, *value, std::move(*groups));
  }
  result.inputs = std::move(inputs);
  return result;
}

}  // namespace wexen::url
