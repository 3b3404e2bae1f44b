// The shells are toolkit glue: what they decide would be decided again by
// the next shell. Addresses, JSON and files are src/app's business, so a
// shell file that reaches for them is a decision in the wrong place.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_contents.h"

namespace wexen::test {
namespace {

namespace fs = std::filesystem;

struct Forbidden {
  std::regex pattern;
  const char* what;
};

const std::vector<Forbidden>& forbidden() {
  static const std::vector<Forbidden> list = {
      {std::regex(R"re(^\s*#\s*include\s*[<"]nlohmann/)re"), "a JSON header"},
      {std::regex(R"re(^\s*#\s*include\s*"url/)re"), "a URL header"},
      {std::regex(R"re(\bjson::)re"), "JSON"},
      {std::regex(R"re(\burl::parse\b)re"), "URL parsing"},
      {std::regex(R"re(\b(o?fstream|fopen|fwrite|rename|write_file\w*)\b)re"), "a file write"},
      // The same on Win32; opening the console ("CONOUT$") to write to it is
      // no file.
      {std::regex(R"re(\b(_wfopen\w*|_wrename|(Move|Replace|Copy|Delete)File\w*)\b)re"),
       "a file write"},
      {std::regex(R"re(\bCreateFile\w*\((?!\s*L"CONOUT\$").*GENERIC_WRITE)re"), "a file write"},
      // Start-up's own texts come from src/app, the same in every shell.
      {std::regex(
           R"re("(Usage: |could not open the window|error while running|Failed to setup))re"),
       "a text of start-up's"},
  };
  return list;
}

// "file:line: what" for every line of `text` that does what a shell must not.
std::vector<std::string> shell_decisions(const std::string& file, const std::string& text) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Comments may name what the code leaves to others.
    const std::string code = line.substr(0, line.find("//"));
    for (const Forbidden& rule : forbidden()) {
      if (std::regex_search(code, rule.pattern)) {
        found.push_back(file + ":" + std::to_string(number) + ": " + rule.what);
      }
    }
  }
  return found;
}

TEST(ShellGlue, CheckerNamesFileLineAndWhat) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"#include \"app/page_call.h\"\n#include <gtk/gtk.h>\n", {}},
      {"#include <nlohmann/json.hpp>\n", {"f.cc:1: a JSON header"}},
      {"#include \"url/url.h\"\n", {"f.cc:1: a URL header"}},
      {"x;\n  auto j = nlohmann::json::parse(t);\n", {"f.cc:2: JSON"}},
      {"const auto parsed = url::parse(uri);\n", {"f.cc:1: URL parsing"}},
      {"std::ofstream out(file);\n", {"f.cc:1: a file write"}},
      {"#include <fstream>\n", {"f.cc:1: a file write"}},
      {"std::filesystem::rename(a, b);\n", {"f.cc:1: a file write"}},
      {"FILE* f = fopen(path, \"w\");\n", {"f.cc:1: a file write"}},
      {"HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0,\n", {"f.cc:1: a file write"}},
      {"MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING);\n", {"f.cc:1: a file write"}},
      {"FILE* f = _wfopen(path, L\"wb\");\n", {"f.cc:1: a file write"}},
      {"return CreateFileW(L\"CONOUT$\", GENERIC_READ | GENERIC_WRITE, 0,\n", {}},
      {"HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,\n", {}},
      {"  \"Usage: wexen-store [--version | --help]\\r\\n\"\n", {"f.cc:1: a text of start-up's"}},
      {"write(\"could not open the window: \" + text);\n", {"f.cc:1: a text of start-up's"}},
      // Words in comments and names that merely contain a word are no code.
      {"// the JSON of json:: is parsed in src/app\nint renamed = 0;\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_decisions("f.cc", c.text), c.expected) << c.text;
}

// Every shell, whichever system the test runs on: the GTK one and the
// Windows one share every decision.
TEST(ShellGlue, ShellFilesDecideNothing) {
  const fs::path shell = fs::path(WEXEN_SOURCE_DIR) / "src" / "shell";
  std::vector<std::string> found;
  std::map<std::string, int> files_by_toolkit;
  for (const auto& entry : fs::recursive_directory_iterator(shell)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cc") continue;
    ++files_by_toolkit[fs::relative(entry.path(), shell).begin()->string()];
    for (std::string& line :
         shell_decisions(fs::relative(entry.path(), shell).string(), read_file(entry.path()))) {
      found.push_back(std::move(line));
    }
  }
  EXPECT_GT(files_by_toolkit["gtk"], 0);
  EXPECT_GT(files_by_toolkit["win32"], 0);
  EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
}  // namespace wexen::test
