#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_contents.h"

namespace wexen::test {
namespace {

namespace fs = std::filesystem;

// Each area may include itself and the areas before it; install and update
// sit side by side and do not see each other.
const std::map<std::string, std::set<std::string>>& visible_areas() {
  static const std::map<std::string, std::set<std::string>> areas = [] {
    std::map<std::string, std::set<std::string>> map;
    map["base"] = {"base"};
    map["text"] = {"base", "text"};
    map["platform"] = {"base", "text", "platform"};
    map["url"] = {"base", "text", "platform", "url"};
    map["net"] = {"base", "text", "platform", "url", "net"};
    map["library"] = {"base", "text", "platform", "url", "net", "library"};
    map["install"] = map["library"];
    map["install"].insert("install");
    map["update"] = map["library"];
    map["update"].insert("update");
    map["app"] = map["library"];
    map["app"].insert({"install", "update", "app"});
    map["shell"] = map["app"];
    map["shell"].insert("shell");
    return map;
  }();
  return areas;
}

// "file:line: area includes area/header" for every include of the text that
// its area may not see. Includes of folders that are no area are not judged.
std::vector<std::string> forbidden_includes(const std::string& file, const std::string& area,
                                            const std::string& text) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([a-z_]+)/([^"]*)")re");
  std::vector<std::string> found;
  const auto& areas = visible_areas();
  const auto& allowed = areas.at(area);
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::smatch match;
    if (!std::regex_search(line, match, include_line)) continue;
    const std::string target = match[1];
    if (!areas.contains(target) || allowed.contains(target)) continue;
    found.push_back(file + ":" + std::to_string(number) + ": " + area + " includes " + target +
                    "/" + std::string(match[2]));
  }
  return found;
}

TEST(IncludeOrder, CheckerNamesFileLineAndHeader) {
  struct Case {
    std::string area;
    std::string text;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"library", "#include \"base/result.h\"\n#include \"library/library.h\"\n", {}},
      {"library",
       "#include <map>\n\n#include \"install/install_job.h\"\n",
       {"f.cc:3: library includes install/install_job.h"}},
      {"install",
       "#include \"update/pending_update.h\"\n",
       {"f.cc:1: install includes update/pending_update.h"}},
      {"update",
       "  #  include \"install/job_registry.h\"\n",
       {"f.cc:1: update includes install/job_registry.h"}},
      {"app", "#include \"shell/app.h\"\n", {"f.cc:1: app includes shell/app.h"}},
      {"base", "#include \"text/utf8.h\"\n", {"f.cc:1: base includes text/utf8.h"}},
      {"shell", "#include \"app/shared.h\"\n#include \"install/job_registry.h\"\n", {}},
      // Not an area: generated or third-party folders are left alone.
      {"net", "#include \"curl/curl.h\"\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forbidden_includes("f.cc", c.area, c.text), c.expected) << c.text;
  }
}

TEST(IncludeOrder, EveryAreaIncludesOnlyTheAreasBeforeIt) {
  const fs::path src = fs::path(WEXEN_SOURCE_DIR) / "src";
  std::vector<std::string> found;
  std::set<std::string> areas_seen;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cc" && extension != ".in") continue;
    const fs::path relative = fs::relative(entry.path(), src);
    const std::string area = relative.begin()->string();
    ASSERT_TRUE(visible_areas().contains(area))
        << relative.string() << ": folder " << area << " is not in the include order";
    areas_seen.insert(area);
    for (std::string& line : forbidden_includes(relative.string(), area, read_file(entry.path()))) {
      found.push_back(std::move(line));
    }
  }
  EXPECT_EQ(areas_seen.size(), visible_areas().size());
  EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
}  // namespace wexen::test
