#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_command_line.h"

namespace wexen::platform {
namespace {

struct LineCase {
  std::vector<std::string> args;
  std::string line;
};

void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.line;
}

class WindowsCommandLine : public testing::TestWithParam<LineCase> {};

// Each expected line is what CommandLineToArgvW splits back into the
// arguments: the quoting rules of the Windows C runtime.
TEST_P(WindowsCommandLine, QuotesSoThatTheRuntimeSplitsBackTheSameArguments) {
  EXPECT_EQ(windows_command_line(GetParam().args), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WindowsCommandLine,
    testing::Values(LineCase{{"/i", "C:\\Temp\\update.msi", "/passive", "/promptrestart"},
                             "/i C:\\Temp\\update.msi /passive /promptrestart"},
                    LineCase{
                        {"C:\\Users\\Jo Doe\\AppData\\Local\\Temp\\x\\setup.exe", "/P", "/UPDATE"},
                        "\"C:\\Users\\Jo Doe\\AppData\\Local\\Temp\\x\\setup.exe\" /P /UPDATE"},
                    LineCase{{""}, "\"\""}, LineCase{{"a\tb"}, "\"a\tb\""},
                    LineCase{{"say \"hi\""}, "\"say \\\"hi\\\"\""},
                    LineCase{{"C:\\dir with space\\"}, "\"C:\\dir with space\\\\\""},
                    LineCase{{"back\\\\\"quote"}, "\"back\\\\\\\\\\\"quote\""},
                    LineCase{{"plain\\path\\"}, "plain\\path\\"}, LineCase{{}, ""}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace wexen::platform
