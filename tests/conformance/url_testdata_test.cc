// Every case of the Web Platform Tests' urltestdata.json, read as the URL
// constructor of a page reads it: new URL(input, base).

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "url/url.h"
#include "url_wpt_json.h"

namespace wexen::url {
namespace {

// Compares each getter the case gives; returns the differences, empty when
// the case passes.
std::string differences(const nlohmann::json& expected, const Url& url) {
  struct Getter {
    const char* name;
    std::string (Url::*get)() const;
  };
  static constexpr Getter kGetters[] = {
      {"href", &Url::href},         {"protocol", &Url::protocol}, {"username", &Url::username},
      {"password", &Url::password}, {"host", &Url::host},         {"hostname", &Url::hostname},
      {"port", &Url::port},         {"pathname", &Url::pathname}, {"search", &Url::search},
      {"hash", &Url::hash},         {"origin", &Url::origin},
  };
  std::string out;
  for (const Getter& getter : kGetters) {
    if (!expected.contains(getter.name)) continue;
    const std::string want = expected[getter.name].get<std::string>();
    const std::string got = (url.*getter.get)();
    if (got != want)
      out += std::string(" ") + getter.name + ": got \"" + got + "\", want \"" + want + "\";";
  }
  return out;
}

TEST(WptUrlTestData, EveryCaseParsesAsThePageWould) {
  const std::optional<nlohmann::json> data = test::read_wpt_url_json("urltestdata.json");
  if (!data) GTEST_SKIP() << "no URL test data in " << test::wpt_url_dir();

  int passed = 0;
  int failed = 0;
  for (const nlohmann::json& item : *data) {
    if (!item.is_object()) continue;  // a comment
    const std::string input = item["input"].get<std::string>();
    const bool expect_failure = item.value("failure", false);
    std::string base_text = "(none)";

    std::optional<Url> url;
    bool base_ok = true;
    if (item.contains("base") && !item["base"].is_null()) {
      base_text = item["base"].get<std::string>();
      const std::optional<Url> base = parse(base_text);
      base_ok = base.has_value();
      if (base_ok) url = parse(input, &*base);
    } else {
      url = parse(input);
    }

    std::string problem;
    if (expect_failure) {
      if (url) problem = " parsed as \"" + url->href() + "\" but must fail";
    } else if (!base_ok) {
      problem = " base failed to parse";
    } else if (!url) {
      problem = " failed but must parse as \"" + item.value("href", std::string()) + "\"";
    } else {
      problem = differences(item, *url);
    }
    if (problem.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "input \"" << input << "\" base \"" << base_text << "\":" << problem;
    }
  }
  std::cout << "wpt-url: " << passed << " passed, " << failed << " failed" << std::endl;
}

}  // namespace
}  // namespace wexen::url
