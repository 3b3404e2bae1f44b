#include "install/archive_entry_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace wexen::install {
namespace {

TEST(UnsafeEntryName, RefusesEveryWayOutOfTheTopFolder) {
  struct Case {
    std::string name;
    bool unsafe;
  };
  const Case cases[] = {
      {"game.exe", false},
      {"data/level1.pak", false},
      {"a/../b.txt", false},
      {"./a/./b.txt", false},
      {"a/b/../../c.txt", false},
      {"folder/", false},
      {"..game", false},
      {"../evil.exe", true},
      {"..\\evil.exe", true},
      {"a/../../evil.exe", true},
      {"a\\..\\..\\evil.exe", true},
      {"a/b/../../../evil.exe", true},
      {"..", true},
      {"/evil.exe", true},
      {"\\evil.exe", true},
      {"\\\\server\\share\\evil.exe", true},
      {"C:evil.exe", true},
      {"c:\\evil.exe", true},
      {std::string("game\0.exe", 9), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_unsafe_entry_name(c.name), c.unsafe);
  }
}

TEST(UnsafeLinkTarget, CountsFromTheFolderThatHoldsTheLink) {
  struct Case {
    std::string name;
    std::string target;
    bool unsafe;
  };
  const Case cases[] = {
      {"link", "docs/readme.txt", false},
      {"bin/link", "../docs/readme.txt", false},
      {"bin/./link", "../x", false},
      {"a/b/link", "../../x", false},
      {"link", "../x", true},
      {"bin/link", "../../x", true},
      {"a/../link", "../x", true},
      {"link", "docs/../../x", true},
      {"link", "", true},
      {"link", "/etc/passwd", true},
      {"link", "\\x", true},
      {"link", "C:x", true},
      {"link", std::string("a\0b", 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " -> " + c.target);
    EXPECT_EQ(is_unsafe_link_target(c.name, c.target), c.unsafe);
  }
}

}  // namespace
}  // namespace wexen::install
