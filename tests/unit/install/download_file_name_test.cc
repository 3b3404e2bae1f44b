#include "install/download_file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_name_rules.h"
#include "url/url.h"

namespace wexen::install {
namespace {

TEST(DownloadFileName, LastPathSegmentAsWrittenWithUnsafeCharactersReplaced) {
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"https://cdn.wexen.example/games/Setup%20v2.msi", "Setup_20v2.msi"},
      {"https://cdn.wexen.example/games/game-1.0_final.bin", "game-1.0_final.bin"},
      {"https://cdn.wexen.example/games/setup.exe?token=a/b#x", "setup.exe"},
      {"https://cdn.wexen.example/", "game"},
      {"https://cdn.wexen.example", "game"},
      {"https://cdn.wexen.example/games/", "game"},
      {"https://cdn.wexen.example/.hidden", "game"},
      // The parser percent-encodes a raw "é"; the escapes are kept as written.
      {"https://cdn.wexen.example/caf\xC3\xA9.exe", "caf_C3_A9.exe"},
      {"https://cdn.wexen.example/a;b,c.exe", "a_b_c.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parsed = url::parse(c.url);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(download_file_name(*parsed), c.expected);
  }
}

TEST(DownloadFileName, PathTextReplacesEachCharacterOnce) {
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"/Setup%20v2.msi", "Setup_20v2.msi"},
      {"/", "game"},
      {"/.hidden", "game"},
      {"", "game"},
      {"/dir/caf\xC3\xA9 \xF0\x9F\x8E\xAE.exe", "caf___.exe"},
      {"/\xFF\xFEx", "__x"},
      {"/___", "___"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(download_file_name(std::string_view(c.path)), c.expected);
  }
}

// Names Windows would not store as written are kept only where the file
// system is not Windows'.
TEST(DownloadFileName, NamesWindowsWouldNotStoreFallBackThere) {
  const bool windows = platform::file_name_rules().windows_names;
  for (const std::string name : {"CON.exe", "nul", "com1.msi", "setup."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(download_file_name(std::string_view("/games/" + name)), windows ? "game" : name);
  }
  EXPECT_EQ(download_file_name(std::string_view("/games/console.exe")), "console.exe");
}

}  // namespace
}  // namespace wexen::install
