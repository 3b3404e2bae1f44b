#include "url/url_pattern_component.h"

#include "url/url_pattern_unicode.h"

namespace wexen::url {

// https://urlpattern.spec.whatwg.org/#compile-a-component
Result<UrlPatternComponent> compile_component(std::string_view input,
                                              const EncodingCallback& encode,
                                              const PatternOptions& options) {
  WEXEN_TRY(parts, parse_pattern_string(to_code_points(input), options, encode));
  UrlPatternComponent component;
  for (const Part& part : *parts) {
    if (part.type == PartType::regexp) return fail(std::string(kRegexpGroupsUnsupported));
    if (part.type != PartType::fixed_text) component.group_names.push_back(part.name);
  }
  component.pattern_string = generate_pattern_string(*parts, options);
  component.matcher = PartMatcher(*parts, options);
  return component;
}

// https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
bool protocol_component_matches_special_scheme(const UrlPatternComponent& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.matcher.exec(scheme)) return true;
  }
  return false;
}

PatternOptions default_options() {
  return PatternOptions{"", "", false};
}
PatternOptions hostname_options() {
  return PatternOptions{".", "", false};
}
PatternOptions pathname_options() {
  return PatternOptions{"/", "/", false};
}

}  // namespace wexen::url
