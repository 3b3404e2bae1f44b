// The Web Platform Tests' IdnaTestV2.json cases, applied to URL host parsing
// the way that suite does: new URL("https://" + input + "/x").

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "url/url.h"
#include "url_wpt_json.h"

namespace wexen::url {
namespace {

// Code points that would end the host inside a URL are percent-encoded (as
// encodeURIComponent does), so that they reach the host parser, which
// decodes them again, instead of starting a port, path, query or fragment.
std::string encode_host_ending_code_points(const std::string& input) {
  std::string out;
  for (char c : input) {
    switch (c) {
      case ':':
        out += "%3A";
        break;
      case '/':
        out += "%2F";
        break;
      case '?':
        out += "%3F";
        break;
      case '#':
        out += "%23";
        break;
      case '\\':
        out += "%5C";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

TEST(WptIdnaTestV2, HostsParseAsThePageWould) {
  const std::optional<nlohmann::json> data = test::read_wpt_url_json("IdnaTestV2.json");
  if (!data) GTEST_SKIP() << "no IDNA test data in " << test::wpt_url_dir();

  int passed = 0;
  int failed = 0;
  for (const nlohmann::json& item : *data) {
    if (!item.is_object()) continue;  // a comment
    const std::string input = item["input"].get<std::string>();
    if (input.empty()) continue;  // the URL constructor cannot carry an empty host
    const std::string text = "https://" + encode_host_ending_code_points(input) + "/x";
    const std::optional<Url> url = parse(text);

    const std::string problem = test::host_case_problem(url, item["output"]);
    if (problem.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "input \"" << input << "\" (" << item.value("comment", "")
                    << "):" << problem;
    }
  }
  std::cout << "wpt-idna: " << passed << " passed, " << failed << " failed" << std::endl;
}

}  // namespace
}  // namespace wexen::url
