// The Web Platform Tests' toascii.json cases through the URL constructor:
// new URL("https://" + input + "/x").

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "url/url.h"
#include "url_wpt_json.h"

namespace wexen::url {
namespace {

TEST(WptToAscii, HostsParseAsThePageWould) {
  const std::optional<nlohmann::json> data = test::read_wpt_url_json("toascii.json");
  if (!data) GTEST_SKIP() << "no ToASCII test data in " << test::wpt_url_dir();

  int passed = 0;
  int failed = 0;
  for (const nlohmann::json& item : *data) {
    if (!item.is_object()) continue;  // a comment
    const std::string input = item["input"].get<std::string>();
    const std::optional<Url> url = parse("https://" + input + "/x");

    const std::string problem = test::host_case_problem(url, item["output"]);
    if (problem.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "input \"" << input << "\":" << problem;
    }
  }
  std::cout << "wpt-toascii: " << passed << " passed, " << failed << " failed" << std::endl;
}

}  // namespace
}  // namespace wexen::url
