#include <gtest/gtest.h>

#include <string>

#include "install/windows_names.h"

namespace wexen::install {
namespace {

struct NameCase {
  const char* name;
  bool device;
  bool unsafe;
};

void PrintTo(const NameCase& c, std::ostream* out) {
  *out << '"' << c.name << '"';
}

class WindowsNameRules : public testing::TestWithParam<NameCase> {};

TEST_P(WindowsNameRules, DeviceNamesAndDroppedEndingsAreUnsafe) {
  const NameCase& c = GetParam();
  EXPECT_EQ(is_windows_device_name(c.name), c.device);
  EXPECT_EQ(is_unsafe_windows_name(c.name), c.unsafe);
}

INSTANTIATE_TEST_SUITE_P(
    Names, WindowsNameRules,
    testing::Values(NameCase{"CON", true, true}, NameCase{"con", true, true},
                    NameCase{"Nul.txt", true, true}, NameCase{"aux.tar.gz", true, true},
                    NameCase{"PRN ", true, true}, NameCase{"com1", true, true},
                    NameCase{"COM9.log", true, true}, NameCase{"Lpt1 .dat", true, true},
                    NameCase{"COM0", false, false}, NameCase{"COM10", false, false},
                    NameCase{"CONSOLE", false, false}, NameCase{"xCON", false, false},
                    NameCase{"con_", false, false}, NameCase{"game.exe", false, false},
                    NameCase{"readme.", false, true}, NameCase{"readme ", false, true},
                    NameCase{"...", false, true}, NameCase{".", false, false},
                    NameCase{"..", false, false}, NameCase{".hidden", false, false}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::to_string(info.index); });

TEST(WindowsPathRules, AnySegmentOfEitherSeparatorCounts) {
  EXPECT_TRUE(has_unsafe_windows_name("data/CON/readme.txt"));
  EXPECT_TRUE(has_unsafe_windows_name("data\\nul.txt"));
  EXPECT_TRUE(has_unsafe_windows_name("saves./slot1"));
  EXPECT_TRUE(has_unsafe_windows_name("Game/bin /game.exe"));
  EXPECT_FALSE(has_unsafe_windows_name("Game/./bin/../game.exe"));
  EXPECT_FALSE(has_unsafe_windows_name("Game/Console/conf.ini"));
  EXPECT_FALSE(has_unsafe_windows_name("Game/"));
}

TEST(CaseInsensitiveKey, NamesDifferingOnlyInCaseShareTheKey) {
  EXPECT_EQ(case_insensitive_key("Game/Data.PAK"), case_insensitive_key("game/data.pak"));
  EXPECT_EQ(case_insensitive_key("Spiel\\Größe.txt"), case_insensitive_key("spiel/GRÖßE.TXT"));
  EXPECT_EQ(case_insensitive_key("Ωmega/é.txt"), case_insensitive_key("ωMEGA/É.TXT"));
  EXPECT_NE(case_insensitive_key("a.txt"), case_insensitive_key("b.txt"));
  // Windows folds no further than one character to one: "ß" is not "SS".
  EXPECT_NE(case_insensitive_key("straße"), case_insensitive_key("STRASSE"));
}

}  // namespace
}  // namespace wexen::install
