#include "update/startup_update_check.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/update/recording_doubles.h"
#include "support/wait.h"
#include "update_fixture.h"

namespace wexen::update {
namespace {

using namespace std::chrono_literals;

// The background check with its delays shortened; the thread is stopped and
// joined when the test ends, also when it fails.
class StartupCheck : public UpdateServerTest {
 protected:
  void start(StartupCheckTiming timing) {
    started_at_ = std::chrono::steady_clock::now();
    auto pending = std::shared_ptr<PendingUpdateSlot>(&pending_, [](PendingUpdateSlot*) {});
    task_ = std::jthread([this, pending, timing](std::stop_token stop) {
      startup_update_check(pending, events_, settings_, http_, timing, stop);
    });
  }

  std::shared_ptr<test::RecordingEventSink> events_ = std::make_shared<test::RecordingEventSink>();
  std::chrono::steady_clock::time_point started_at_;
  std::jthread task_;  // last member: stopped before anything it uses goes away
};

TEST_F(StartupCheck, AnnouncesAnUpdateAfterTheFirstDelay) {
  serve_manifest(newer_release("!<arch>\n"));
  start({.first_delay = 400ms, .interval = 24h});
  ASSERT_TRUE(test::wait_until([&] { return !events_->events().empty(); }));
  const auto event = events_->events().front();
  EXPECT_EQ(event.name, "app-update-available");
  EXPECT_EQ(event.payload,
            R"({"available":true,"version":"0.2.0","notes":"Faster installs","current":"0.1.0"})");
  EXPECT_GE(event.at - started_at_, 400ms);
}

TEST_F(StartupCheck, SilentWithoutUpdateUntilOneAppears) {
  serve_manifest({{"version", "0.1.0"}});
  start({.first_delay = 50ms, .interval = 50ms});
  ASSERT_TRUE(test::wait_until([&] { return requests_for(kManifestPath).size() >= 3; }));
  EXPECT_TRUE(events_->events().empty());

  serve_manifest(newer_release("!<arch>\n"));
  ASSERT_TRUE(test::wait_until([&] { return !events_->events().empty(); }));
  EXPECT_EQ(events_->events().front().name, "app-update-available");
}

TEST_F(StartupCheck, FailedChecksAreSilent) {
  server_.route(kManifestPath, {{"status", 500}});
  start({.first_delay = 10ms, .interval = 30ms});
  ASSERT_TRUE(test::wait_until([&] { return requests_for(kManifestPath).size() >= 3; }));
  EXPECT_TRUE(events_->events().empty());
}

TEST_F(StartupCheck, StopEndsTheWaitAtOnce) {
  serve_manifest({{"version", "0.1.0"}});
  start({.first_delay = 24h, .interval = 24h});
  const auto before = std::chrono::steady_clock::now();
  task_.request_stop();
  task_.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_TRUE(requests_for(kManifestPath).empty());
}

}  // namespace
}  // namespace wexen::update
