#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::platform {
namespace {

struct RunCase {
  std::string name;
  std::string script;
  std::size_t limit;
  ProgramEnd end;
  std::string output;
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

class RunProgram : public testing::TestWithParam<RunCase> {};

TEST_P(RunProgram, WaitsAndCollectsTheOutput) {
  auto run = run_program({"sh", {"-c", GetParam().script}, std::nullopt}, GetParam().limit);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->end, GetParam().end);
  EXPECT_EQ(run->output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunProgram,
    testing::Values(
        RunCase{"Output", "printf 'a\\nb'", 100, {0, 0}, "a\nb"},
        RunCase{"StandardInputIsEmpty", "cat; echo end", 100, {0, 0}, "end\n"},
        // The rest is read and dropped, so the program still ends.
        RunCase{"OutputBeyondTheLimit",
                "head -c 300000 /dev/zero | tr '\\0' z; exit 3",
                4,
                {3, 0},
                "zzzz"},
        RunCase{"Signal", "kill -TERM $$", 100, {0, 15}, ""},
        // Only the standard streams reach the program.
        RunCase{"NoOtherDescriptors", "ls /proc/$$/fd | tr '\\n' ' '", 100, {0, 0}, "0 1 2 "}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST(RunProgramFailure, MissingProgramGivesTheSystemText) {
  test::TempDir empty;
  auto run = run_program({"wexen-no-such-program", {}, empty.path().string()}, 10);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error(), "No such file or directory (os error 2)");
}

// A descriptor the launcher holds without close-on-exec stays with it.
TEST(RunProgramDescriptors, LeakyDescriptorIsNotPassedOn) {
  const int leaky = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  auto run = run_program(
      {"sh",
       {"-c", "test -e /proc/$$/fd/" + std::to_string(leaky) + " && echo passed || echo kept"},
       std::nullopt},
      100);
  close(leaky);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->output, "kept\n");
}

// Detached: a session of its own, not waited for.
TEST(StartProgramDetached, RunsInASessionOfItsOwn) {
  test::TempDir dir;
  const auto record = dir / "record";
  const std::string script = "cut -d' ' -f6 /proc/$$/stat > '" + record.string() +
                             ".tmp'; echo $$ >> '" + record.string() + ".tmp'; mv '" +
                             record.string() + ".tmp' '" + record.string() + "'";
  auto started = start_program_detached({"sh", {"-c", script}, std::nullopt});
  ASSERT_TRUE(started.has_value()) << started.error();
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(record); }));
  std::istringstream lines(test::read_file(record));
  std::string session;
  std::string pid;
  std::getline(lines, session);
  std::getline(lines, pid);
  EXPECT_EQ(session, pid);
  EXPECT_NE(pid, std::to_string(getpid()));
}

TEST(OwnProgramPath, IsThisTestsProgramFile) {
  auto path = own_program_path();
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(path->filename(), "unit_platform_process_test");
  EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

}  // namespace
}  // namespace wexen::platform
