// The demo program killed outright (SIGKILL, so that it can clean nothing up
// itself) leaves nothing of its world behind within a few seconds: no
// process of the world (X server, web server, launcher, web processes), no
// namespace, no /etc/netns entry, no temporary folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e/child_process.h"
#include "support/e2e/e2e_skip.h"
#include "support/e2e/e2e_world.h"
#include "support/file_contents.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace wexen::test::e2e {
namespace {

namespace fs = std::filesystem;

// A process of the world, found by the marker in its environment: every
// program of the world inherits the demo program's TMPDIR, or has its home
// under it.
struct WorldProcess {
  std::string pid;
  std::string name;
};

std::vector<WorldProcess> processes_marked(const std::string& marker) {
  std::vector<WorldProcess> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A zombie's environment reads empty: it runs nothing any more.
    if (read_file(entry.path() / "environ").find(marker) == std::string::npos) continue;
    std::string name = read_file(entry.path() / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    found.push_back({pid, name});
  }
  return found;
}

bool has_name(const std::vector<WorldProcess>& processes, const std::string& prefix) {
  for (const auto& process : processes) {
    if (process.name.starts_with(prefix)) return true;
  }
  return false;
}

// The namespaces (and /etc/netns entries) named for the demo program's pid.
std::vector<std::string> namespaces_of(int owner) {
  const std::string prefix = "wexen-e2e-" + std::to_string(owner) + "-";
  std::vector<std::string> found;
  std::error_code error;
  for (const char* folder : {"/etc/netns", "/run/netns"}) {
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.path().filename().string().starts_with(prefix)) {
        found.push_back(entry.path().string());
      }
    }
  }
  return found;
}

std::string describe(const std::vector<WorldProcess>& processes) {
  std::string text;
  for (const auto& process : processes) text += process.pid + " " + process.name + "; ";
  return text;
}

std::string listing(const fs::path& folder) {
  std::string text;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    text += fs::relative(it->path(), folder).string() + " ";
  }
  return text;
}

// What a failed run would leave: ended and removed so that the machine is
// clean for the next test.
void remove_leftovers(const std::string& marker, int owner) {
  for (int round = 0; round < 20; ++round) {
    const auto left = processes_marked(marker);
    if (left.empty()) break;
    for (const auto& process : left) kill(std::stoi(process.pid), SIGKILL);
    poll_until([] { return false; }, std::chrono::milliseconds(100));
  }
  for (const std::string& entry : namespaces_of(owner)) {
    const std::string name = fs::path(entry).filename().string();
    run_program({"ip", "netns", "delete", name});
    std::error_code ignored;
    fs::remove_all(fs::path("/etc/netns") / name, ignored);
  }
}

TEST(WorldCleanupTest, KillingTheDemoProgramLeavesNothingOfItsWorld) {
  WEXEN_E2E_REQUIRE();
  const fs::path demo = fs::path(WEXEN_BINARY_DIR) / "demo" / "wexen-demo-world";
  ASSERT_TRUE(fs::exists(demo)) << demo;
  TempDir scratch;
  const fs::path temp = scratch / "tmp";
  fs::create_directories(temp);
  ChildProcess::Options options;
  options.argv = {demo.string(), "--screenshot", (scratch / "demo.png").string()};
  options.env = own_environment();
  options.env["TMPDIR"] = temp.string();
  options.output = scratch / "demo.log";
  ChildProcess top(options);
  // In an environment line, after the variable's name.
  const std::string marker = std::string("=").append(temp.string());

  // The launcher and one of its web processes run: the whole world is up.
  std::vector<WorldProcess> world;
  const bool up = poll_until(
      [&] {
        world = processes_marked(marker);
        return (has_name(world, "wexen-store") && has_name(world, "WebKit")) || !top.running();
      },
      std::chrono::seconds(120));
  ASSERT_TRUE(up && top.running()) << read_file(scratch / "demo.log");
  ASSERT_FALSE(namespaces_of(top.pid()).empty());
  const int owner = top.pid();

  kill(owner, SIGKILL);
  ASSERT_EQ(top.wait_exit(std::chrono::seconds(10)), -SIGKILL);
  std::vector<WorldProcess> left;
  const bool gone = poll_until(
      [&] {
        left = processes_marked(marker);
        return left.empty() && namespaces_of(owner).empty() && fs::is_empty(temp);
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(gone) << "processes: " << describe(left)
                    << "\nnamespaces: " << testing::PrintToString(namespaces_of(owner))
                    << "\ntemporary folder holds: " << listing(temp)
                    << "\nworld was: " << describe(world);
  if (!gone) remove_leftovers(marker, owner);
}

// A world whose owner was killed before its watchdog could act (or with
// it): the next world removes the namespace, the processes still in it, the
// /etc/netns entry and the folder, all named with the dead owner's pid.
TEST(WorldCleanupTest, ANewWorldRemovesWhatTheWorldOfAnEndedProcessLeft) {
  WEXEN_E2E_REQUIRE();
  const pid_t ended = spawn_process({.argv = {"true"}}).pid;
  ASSERT_EQ(wait_process(ended), 0);
  const std::string name = "wexen-e2e-" + std::to_string(ended) + "-0-0";
  ASSERT_EQ(run_program({"ip", "netns", "add", name}).exit_code, 0);
  fs::create_directories(fs::path("/etc/netns") / name);
  const fs::path folder = fs::temp_directory_path() / (name + "-left");
  fs::create_directories(folder / "home");
  ChildProcess::Options sleeper;
  sleeper.argv = {"ip", "netns", "exec", name, "sleep", "600"};
  sleeper.env = own_environment();
  ChildProcess left_behind(sleeper);
  ASSERT_TRUE(poll_until(
      [&] {
        return !run_program({"ip", "netns", "pids", name}).output.empty();
      },
      std::chrono::seconds(10)));

  { E2eWorld world; }
  EXPECT_FALSE(fs::exists(fs::path("/run/netns") / name));
  EXPECT_FALSE(fs::exists(fs::path("/etc/netns") / name));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(left_behind.wait_exit(std::chrono::seconds(10)).has_value());
  run_program({"ip", "netns", "delete", name});
  std::error_code ignored;
  fs::remove_all(fs::path("/etc/netns") / name, ignored);
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace wexen::test::e2e
