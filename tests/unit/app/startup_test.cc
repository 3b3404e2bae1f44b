#include "app/startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/version.h"
#include "support/app/queued_tasks.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace wexen::app {
namespace {

// A toolkit that records which of its steps start-up took, in order, and
// holds the work start-up hands it.
class RecordingToolkit : public Toolkit {
 public:
  std::vector<std::string> steps;
  test::app::QueuedTasks tasks;
  bool start_fails = false;

  void run_on_ui_thread(std::function<void()> work) override {
    tasks.run_on_ui_thread(std::move(work));
  }
  void run_in_background(std::function<void()> work) override {
    steps.push_back("background task");
    tasks.run_in_background(std::move(work));
  }
  Status start(Launcher&, int&, char**&) override {
    steps.push_back("start toolkit");
    if (start_fails) return fail("Cannot open display: :7");
    return {};
  }
  OwnPagesServed own_pages_served() const override { return OwnPagesServed::app_scheme; }
  void set_window_icon() override { steps.push_back("window icon"); }
  void run_event_loop(std::function<void()> when_ready) override {
    steps.push_back("event loop");
    when_ready();
    steps.push_back("event loop ended");
  }
  std::shared_ptr<EventSink> window_events() override {
    steps.push_back("window events");
    return nullptr;
  }
  void prepare_main_window() override { steps.push_back("prepare window"); }
  Status build_main_window(const std::string& start_url) override {
    steps.push_back("build window " + start_url);
    return {};
  }
  void focus_main_window() override { steps.push_back("focus window"); }
};

// The per-user folders of a test launcher, under a folder of the test's.
class StartupTest : public testing::Test {
 protected:
  StartupTest() {
    test::set_env("XDG_DATA_HOME", (dir_ / "data").string());
    test::set_env("XDG_CONFIG_HOME", (dir_ / "config").string());
    test::set_env("APPDATA", (dir_ / "data").string());
    launcher.settings = builtin_settings();
    // A key of this test's own: a launcher running beside it changes nothing.
    launcher.settings.app_id = "example.wexen.startup-test." + dir_.path().filename().string();
    launcher.manifest = build_manifest(launcher.settings);
  }

  int run(RecordingToolkit& toolkit, Launcher& which) {
    std::string program = "wexen-store";
    char* argv[] = {program.data(), nullptr};
    return run_launcher(which, toolkit, 1, argv);
  }

  test::TempDir dir_;
  Launcher launcher;
};

TEST_F(StartupTest, StepsInTheirOrder) {
  RecordingToolkit toolkit;
  ASSERT_EQ(run(toolkit, launcher), 0);
  // The hook runs inside the event loop; the window's store probe and the
  // update check are background tasks that it does not wait for.
  EXPECT_EQ(toolkit.steps,
            (std::vector<std::string>{"start toolkit", "window icon", "event loop", "window events",
                                      "prepare window", "background task", "background task",
                                      "event loop ended"}));
  EXPECT_NE(launcher.instance_guard, nullptr);
  EXPECT_NE(launcher.shared, nullptr);
  EXPECT_NE(launcher.opener, nullptr);
  EXPECT_EQ(launcher.placements_file.filename(), ".window-state.json");
  EXPECT_EQ(launcher.updater.endpoints, launcher.manifest.updater.endpoints);
  EXPECT_EQ(launcher.command_line, std::vector<std::string>{"wexen-store"});
}

// A second start hands over to the first, which focuses its window on its
// UI thread, and ends before anything else is set up.
TEST_F(StartupTest, SecondStartEndsBeforeAnythingElse) {
  RecordingToolkit first_toolkit;
  ASSERT_EQ(run(first_toolkit, launcher), 0);

  Launcher second;
  second.settings = launcher.settings;
  second.manifest = launcher.manifest;
  RecordingToolkit second_toolkit;
  EXPECT_EQ(run(second_toolkit, second), 0);
  EXPECT_EQ(second_toolkit.steps, std::vector<std::string>{"start toolkit"});
  EXPECT_EQ(second.shared, nullptr);
  EXPECT_TRUE(second.placements_file.empty());

  first_toolkit.steps.clear();
  for (int i = 0; i < 100 && first_toolkit.steps.empty(); ++i) {
    first_toolkit.tasks.run_ui();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(first_toolkit.steps, std::vector<std::string>{"focus window"});
}

TEST_F(StartupTest, ToolkitThatCannotStartStopsStartUp) {
  RecordingToolkit toolkit;
  toolkit.start_fails = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(toolkit, launcher), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error while running Wexen Store: Cannot open display: :7\n");
  EXPECT_EQ(toolkit.steps, std::vector<std::string>{"start toolkit"});
  EXPECT_EQ(launcher.instance_guard, nullptr);
}

TEST(StartupOptions, AnswerWithoutAWindow) {
  std::string program = "wexen-store", version = "--version", other = "--fullscreen";
  char* with_version[] = {program.data(), version.data(), nullptr};
  char* with_other[] = {program.data(), other.data(), nullptr};
  char* alone[] = {program.data(), nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(answer_option(2, with_version, builtin_settings()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Wexen Store " + std::string(kAppVersion) + "\n");
  EXPECT_EQ(answer_option(2, with_other, builtin_settings()), std::nullopt);
  EXPECT_EQ(answer_option(1, alone, builtin_settings()), std::nullopt);
  // A shell without a standard output writes the same text itself.
  std::string help = "--help";
  char* with_help[] = {program.data(), help.data(), nullptr};
  const auto text = option_answer_text(2, with_help, builtin_settings());
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->starts_with("Usage: wexen-store [--version | --help]\n")) << *text;
  EXPECT_EQ(option_answer_text(2, with_version, builtin_settings()),
            "Wexen Store " + std::string(kAppVersion) + "\n");
  EXPECT_EQ(option_answer_text(2, with_other, builtin_settings()), std::nullopt);
}

}  // namespace
}  // namespace wexen::app
