#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "install/zip_extraction.h"
#include "support/file_contents.h"
#include "support/install/archive_builder.h"
#include "support/temp_dir.h"

namespace wexen::install {
namespace {

namespace fs = std::filesystem;
using test::install::RawEntry;
using test::install::zip_entries;

// The name rules only Windows has, applied where Windows would bite.
class WindowsExtraction : public testing::TestWithParam<unsigned> {
 protected:
  Cancellable<void> extract(const std::vector<RawEntry>& entries) {
    zip_entries(dir_ / "game.zip", entries);
    fs::create_directories(dir_ / "out");
    return extract_zip(dir_ / "game.zip", dir_ / "out", cancel_, [](InstallPhase, auto, auto) {},
                       {.workers = GetParam()});
  }

  test::TempDir dir_;
  CancelFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_P(WindowsExtraction, DeviceNamesAndDroppedEndingsAreRefused) {
  for (const char* name : {"CON", "data/nul.txt", "Saves/COM1.sav", "lpt9", "readme.",
                           "bin /game.exe", "aux.tar.gz"}) {
    SCOPED_TRACE(name);
    const auto result = extract({{"game.exe", "MZ"}, {name, "x"}});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::string("Unsafe path in archive: ") + name);
  }
}

TEST_P(WindowsExtraction, NamesDifferingOnlyInCaseAreOneFileWrittenFromTheLast) {
  std::vector<RawEntry> entries{{"game.exe", "MZ"}};
  // Many pairs, so that with several workers they would race for one file.
  for (int i = 0; i < 40; ++i) {
    entries.push_back({"Data/File" + std::to_string(i) + ".pak", "first"});
    entries.push_back({"data/FILE" + std::to_string(i) + ".PAK", "second"});
  }
  ASSERT_TRUE(extract(entries).has_value());
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(test::read_file(dir_ / "out" / "Data" / ("File" + std::to_string(i) + ".pak")),
              "second");
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, WindowsExtraction, testing::Values(1u, 8u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                           return std::to_string(info.param) + "Workers";
                         });

}  // namespace
}  // namespace wexen::install
