// Runs the Web Platform Tests URL pattern data the way the browsers' test
// harness does: build the pattern, compare each component's normalised
// pattern string, then test and exec the inputs and compare every
// component's input and groups.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conformance/url_wpt_json.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace wexen::url {
namespace {

using nlohmann::json;

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

enum class Outcome { passed, failed, out_of_scope };

struct CaseOutcome {
  Outcome outcome = Outcome::passed;
  std::string why;
};

CaseOutcome failed(std::string why) {
  return {Outcome::failed, std::move(why)};
}

std::optional<std::string>* member(UrlPatternInit& init, std::string_view name) {
  if (name == "protocol") return &init.protocol;
  if (name == "username") return &init.username;
  if (name == "password") return &init.password;
  if (name == "hostname") return &init.hostname;
  if (name == "port") return &init.port;
  if (name == "pathname") return &init.pathname;
  if (name == "search") return &init.search;
  if (name == "hash") return &init.hash;
  if (name == "baseURL") return &init.base_url;
  return nullptr;  // members a dictionary does not know are ignored
}

UrlPatternInput to_input(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  UrlPatternInit init;
  for (const auto& [key, item] : value.items()) {
    if (auto* target = member(init, key)) *target = item.get<std::string>();
  }
  return init;
}

const std::string& pattern_string(const UrlPattern& pattern, std::string_view component) {
  if (component == "protocol") return pattern.protocol();
  if (component == "username") return pattern.username();
  if (component == "password") return pattern.password();
  if (component == "hostname") return pattern.hostname();
  if (component == "port") return pattern.port();
  if (component == "pathname") return pattern.pathname();
  if (component == "search") return pattern.search();
  return pattern.hash();
}

const UrlPatternComponentResult& component_result(const UrlPatternResult& result,
                                                  std::string_view component) {
  if (component == "protocol") return result.protocol;
  if (component == "username") return result.username;
  if (component == "password") return result.password;
  if (component == "hostname") return result.hostname;
  if (component == "port") return result.port;
  if (component == "pathname") return result.pathname;
  if (component == "search") return result.search;
  return result.hash;
}

// A getter of a URL object, as the harness reads the base URL's parts.
std::string url_getter(const Url& url, std::string_view component) {
  if (component == "protocol") return url.scheme();
  if (component == "hostname") return url.hostname();
  if (component == "port") return url.port();
  if (component == "pathname") return url.pathname();
  if (component == "search") return url.query().value_or("");
  return url.fragment().value_or("");
}

bool contains(const json& entry, const char* list, std::string_view component) {
  if (!entry.contains(list)) return false;
  for (const auto& item : entry[list]) {
    if (item == component) return true;
  }
  return false;
}

// The pattern string the harness expects when the data does not say.
std::string default_expected_pattern(const json& entry, std::string_view component) {
  static const std::map<std::string_view, std::vector<std::string_view>> kEarlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  const json& args = entry["pattern"];
  std::optional<Url> base;
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) {
    base = parse(args[0]["baseURL"].get<std::string>());
  } else if (args.size() > 1 && args[1].is_string()) {
    base = parse(args[1].get<std::string>());
  }
  if (contains(entry, "exactly_empty_components", component)) return "";
  const bool object = !args.empty() && args[0].is_object();
  if (object && args[0].contains(component) && !args[0][component].get<std::string>().empty()) {
    return args[0][component].get<std::string>();
  }
  if (object) {
    for (std::string_view earlier : kEarlier.at(component)) {
      if (args[0].contains(earlier)) return "*";
    }
  }
  if (base && component != "username" && component != "password") {
    return url_getter(*base, component);
  }
  return "*";
}

bool same_input(const UrlPatternInput& actual, const json& expected) {
  if (expected.is_string()) {
    const auto* text = std::get_if<std::string>(&actual);
    return text != nullptr && *text == expected.get<std::string>();
  }
  const auto* init = std::get_if<UrlPatternInit>(&actual);
  if (init == nullptr) return false;
  UrlPatternInit copy = *init;
  for (const char* component : kComponents) {
    const auto* value = member(copy, component);
    const std::optional<std::string> wanted =
        expected.contains(component) ? std::optional(expected[component].get<std::string>())
                                     : std::nullopt;
    if (*value != wanted) return false;
  }
  return true;
}

CaseOutcome run_case(const json& entry) {
  const json& args = entry["pattern"];
  const bool expect_error = entry.contains("expected_obj") && entry["expected_obj"] == "error";

  // The constructor's arguments: (input, baseURL, options) or (input, options).
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> base;
  UrlPatternOptions options;
  bool binding_error = false;
  if (!args.empty()) input = to_input(args[0]);
  if (args.size() >= 2) {
    if (args[1].is_string()) {
      base = args[1].get<std::string>();
    } else if (args.size() == 2) {
      options.ignore_case = args[1].value("ignoreCase", false);
    } else {
      binding_error = true;  // an object where the base URL string goes
    }
  }
  if (args.size() == 3) {
    if (args[2].is_object()) {
      options.ignore_case = args[2].value("ignoreCase", false);
    } else {
      binding_error = true;  // a string where the options go
    }
  }
  auto pattern = binding_error ? Result<UrlPattern>(fail("bad arguments"))
                               : UrlPattern::create(input, base, options);
  if (!pattern && pattern.error() == kRegexpGroupsUnsupported) return {Outcome::out_of_scope, ""};
  if (expect_error) {
    if (pattern) return failed("the pattern was accepted");
    return {};
  }
  if (!pattern) return failed("the pattern was refused: " + pattern.error());

  for (const char* component : kComponents) {
    std::string expected;
    if (entry.contains("expected_obj") && entry["expected_obj"].contains(component)) {
      expected = entry["expected_obj"][component].get<std::string>();
    } else {
      expected = default_expected_pattern(entry, component);
    }
    const std::string& actual = pattern_string(*pattern, component);
    if (actual != expected) {
      return failed(std::string("pattern ") + component + " is \"" + actual + "\", expected \"" +
                    expected + "\"");
    }
  }

  const json inputs = entry.value("inputs", json::array());
  UrlPatternInput match_input = UrlPatternInit{};
  std::optional<std::string> match_base;
  if (!inputs.empty()) match_input = to_input(inputs[0]);
  if (inputs.size() > 1) match_base = inputs[1].get<std::string>();
  const auto result = pattern->exec(match_input, match_base);
  const json& expected_match = entry["expected_match"];
  if (expected_match == "error") {
    if (result) return failed("exec did not fail");
    return {};
  }
  if (!result) return failed("exec failed: " + result.error());
  if (expected_match.is_null()) {
    if (result->has_value()) return failed("matched, expected no match");
    return {};
  }
  if (!result->has_value()) return failed("did not match");
  const UrlPatternResult& match = **result;

  const json expected_inputs = expected_match.value("inputs", inputs);
  if (expected_inputs.size() != match.inputs.size()) return failed("wrong number of inputs");
  for (std::size_t i = 0; i < match.inputs.size(); ++i) {
    if (!same_input(match.inputs[i], expected_inputs[i])) return failed("wrong inputs");
  }

  for (const char* component : kComponents) {
    json expected_component;
    if (expected_match.contains(component)) {
      expected_component = expected_match[component];
    } else {
      expected_component = {{"input", ""}, {"groups", json::object()}};
      if (!contains(entry, "exactly_empty_components", component)) {
        expected_component["groups"]["0"] = "";
      }
    }
    const UrlPatternComponentResult& actual = component_result(match, component);
    if (actual.input != expected_component["input"].get<std::string>()) {
      return failed(std::string(component) + " input is \"" + actual.input + "\"");
    }
    std::map<std::string, std::optional<std::string>> actual_groups(actual.groups.begin(),
                                                                    actual.groups.end());
    std::map<std::string, std::optional<std::string>> expected_groups;
    for (const auto& [name, value] : expected_component["groups"].items()) {
      expected_groups[name] =
          value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
    }
    if (actual_groups != expected_groups) {
      std::string text;
      for (const auto& [name, value] : actual_groups) {
        text += name + "=" + value.value_or("(undefined)") + " ";
      }
      return failed(std::string(component) + " groups are " + text);
    }
  }
  return {};
}

TEST(UrlPatternConformance, WebPlatformTestsData) {
  const auto data = test::read_wpt_url_json("urlpatterntestdata.json");
  if (!data) GTEST_SKIP() << "No URL pattern test data in " << test::wpt_url_dir();
  int passed = 0;
  int failed_count = 0;
  int out_of_scope = 0;
  for (const json& entry : *data) {
    const CaseOutcome outcome = run_case(entry);
    switch (outcome.outcome) {
      case Outcome::passed:
        ++passed;
        break;
      case Outcome::out_of_scope:
        ++out_of_scope;
        break;
      case Outcome::failed:
        ++failed_count;
        ADD_FAILURE() << entry.dump() << "\n  " << outcome.why;
        break;
    }
  }
  std::cout << "wpt-urlpattern: " << passed << " passed, " << failed_count << " failed, "
            << out_of_scope << " out of scope\n";
}

}  // namespace
}  // namespace wexen::url
