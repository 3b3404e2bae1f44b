#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/file_contents.h"
#include "support/install/archive_builder.h"
#include "support/temp_dir.h"

// The install tests' archives are made by one script on every platform (on
// Windows the host's, reached through Wine). Each row's SHA-256 is what the
// Linux and the Windows test programs must both make, so that a test built
// on an archive checks the same bytes on both. The rows cover every option
// and rewrite the builder offers; a change to the script, or to the host's
// zlib or bzip2, changes the values on both platforms at once.
namespace wexen::test::install {
namespace {

namespace fs = std::filesystem;

struct Row {
  std::string name;
  std::function<void(const fs::path& archive)> build;
  std::string sha256;
};

std::vector<Row> rows() {
  const std::vector<TreeItem> tree = {{"bin/game.exe", std::string(300, 'g')},
                                      {"B.txt", "upper case sorts first"},
                                      {"empty/"},
                                      {"run.sh", "#!/bin/sh\n", 0755},
                                      {"zero.bin", ""}};
  const auto zipped = [](std::vector<TreeItem> items, std::vector<std::string> options = {"-r"},
                         std::vector<std::string> members = {"."}) {
    return [=](const fs::path& archive) { zip_tree(archive, items, options, members); };
  };
  const std::vector<RawEntry> raw = {{"game.exe", "MZ"},
                                     {"data/level.pak", std::string(500, 'l'), true},
                                     {"bin\\tool.exe", "MZ", false, 0100755},
                                     {"spiel/\xC3\xA4rger.txt", "\xC3\xA4", true},
                                     {"link", "a\xFF", false, 0120777},
                                     {"../evil.exe", "evil"}};
  return {
      {"a tree, deflated", zipped(tree),
       "2c9e49c37e5bed591fb1a8f0a9a38408bfe1b6e424a32000d9549468403c1d0d"},
      {"one folder, stored", zipped(tree, {"-r", "-0"}, {"bin"}),
       "3e53eb13dc7d8f877a5832b2df67342d52544d29fc3013b70fca6a1f98ef6766"},
      {"named members without recursion", zipped(tree, {}, {"run.sh", "bin", "B.txt"}),
       "ec7f1a7da2ae1bc1e484349ede7c8c4aa56ac0b86ea38bfd526a63cea63eac3d"},
      {"links kept as links",
       zipped({{"game.exe", "MZ"}, {"docs/link", "", 0644, "../game.exe"}}, {"-r", "-y"}),
       "d779bd4c7814ef254232e58fc30f9d7f20584718e1d1e405529e96d2754c4adc"},
      {"encrypted", zipped(tree, {"-e", "-P", "secret"}, {"run.sh", "bin/game.exe"}),
       "1f228a3808d5808d037918aa252f6cea3da6f0bd3677b5b766809547dae6532e"},
      {"bzip2", zipped(tree, {"-r", "-Z", "bzip2"}),
       "8f8266807c6ac2aeef1affbbe2854dd3f15739d976fff67b0d4a132713c8de4e"},
      {"zip64 records", zipped(tree, {"-r", "-fz"}),
       "80313d4c2d1daeeba52b31f05a65b90c325ef20bc4f444728b9b0a62b4533be0"},
      {"raw entries", [=](const fs::path& archive) { zip_entries(archive, raw); },
       "ba31779ef40558b531c1876db78d3b85df14a51503044f997e24306214b2c4db"},
      {"raw entries and __MACOSX padding",
       [=](const fs::path& archive) { zip_entries(archive, raw, 3); },
       "1777bf9146c7fe34131efd202361bf7b6d662c2a53ed0689e02d1800e75d92ab"},
      {"local header offsets in zip64 fields",
       [=](const fs::path& archive) {
         zip_entries(archive, raw);
         move_offsets_to_zip64_fields(archive);
       },
       "22a61996662a2422e1f7780ce2b57e70f6d685424407a160140df7a526ea9e3c"},
  };
}

TEST(TestArchives, EveryPlatformMakesTheSameBytes) {
  const TempDir dir;
  for (const auto& row : rows()) {
    SCOPED_TRACE(row.name);
    const fs::path archive = dir / "archive.zip";
    std::error_code ignored;
    fs::remove(archive, ignored);
    row.build(archive);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(sha256_hex(read_file(archive)), row.sha256);
  }
}

}  // namespace
}  // namespace wexen::test::install
