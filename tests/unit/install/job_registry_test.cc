#include "install/job_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "install/extraction_progress.h"
#include "install/install_progress_json.h"
#include "support/temp_dir.h"

namespace wexen::install {
namespace {

// Keeps every event it is given.
class RecordingSink : public EventSink {
 public:
  void emit(std::string_view event, const std::string& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(event) + " " + payload);
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

class FailingSink : public EventSink {
 public:
  void emit(std::string_view, const std::string&) override {
    throw std::runtime_error("no window");
  }
};

InstallRequest request_for(std::string id, std::optional<std::uint64_t> size = std::nullopt) {
  return InstallRequest{.game_id = *library::GameId::make(id),
                        .slug = "slug",
                        .title = "Title",
                        .version = *library::Version::make("1.0"),
                        .url = *url::parse("https://cdn.wexen.example/game.zip"),
                        .size = size};
}

class JobRegistryTest : public testing::Test {
 protected:
  // Registers a job and keeps its ticket under the game id.
  Result<JobTicket> start(const std::string& id, std::optional<std::uint64_t> size = {}) {
    auto ticket = register_job(*jobs_, request_for(id, size));
    if (ticket) tickets_[id] = *ticket;
    return ticket;
  }
  void update(const std::string& id, const std::function<void(InstallProgress&)>& change,
              EventSink* events = nullptr) {
    update_job(*jobs_, events, tickets_.at(id), change);
  }
  void set_phase(const std::string& id, InstallPhase phase) {
    update(id, [&](InstallProgress& p) { p.phase = phase; });
  }

  std::map<std::string, JobTicket> tickets_;

  test::TempDir dir_;
  std::shared_ptr<JobRegistry> jobs_ = std::make_shared<JobRegistry>();
  std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
};

TEST(InstallProgressJson, CompactWithKeysInPageOrder) {
  struct Case {
    InstallProgress progress;
    std::string expected;
  };
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::vector<Case> cases{
      {{"g", InstallPhase::downloading, 0, 0, std::nullopt},
       R"({"gameId":"g","phase":"downloading","received":0,"total":0,"error":null})"},
      {{"g", InstallPhase::verifying, 0, 0, std::nullopt},
       R"({"gameId":"g","phase":"verifying","received":0,"total":0,"error":null})"},
      {{"g", InstallPhase::extracting, 5, max, std::nullopt},
       R"({"gameId":"g","phase":"extracting","received":5,"total":18446744073709551615,"error":null})"},
      {{"g", InstallPhase::done, 7, 7, std::nullopt},
       R"({"gameId":"g","phase":"done","received":7,"total":7,"error":null})"},
      {{"g", InstallPhase::error, 1, 2, "Say \"no\"\n"},
       R"({"gameId":"g","phase":"error","received":1,"total":2,"error":"Say \"no\"\n"})"},
      {{"g", InstallPhase::cancelled, 3, 0, std::nullopt},
       R"({"gameId":"g","phase":"cancelled","received":3,"total":0,"error":null})"},
  };
  for (const Case& c : cases) EXPECT_EQ(install_progress_json(c.progress), c.expected);
}

TEST_F(JobRegistryTest, NewJobStartsDownloadingWithTheAnnouncedSize) {
  ASSERT_TRUE(start("a", 1234).has_value());
  ASSERT_TRUE(start("b").has_value());
  EXPECT_EQ(
      install_status(*jobs_, "a"),
      (std::vector<InstallProgress>{{"a", InstallPhase::downloading, 0, 1234, std::nullopt}}));
  EXPECT_EQ(install_status(*jobs_, "b"),
            (std::vector<InstallProgress>{{"b", InstallPhase::downloading, 0, 0, std::nullopt}}));
  EXPECT_TRUE(install_status(*jobs_, "c").empty());
  EXPECT_EQ(install_status(*jobs_, std::nullopt).size(), 2u);
}

TEST_F(JobRegistryTest, ActiveJobRefusesASecondOneAndStaysUntouched) {
  for (InstallPhase phase :
       {InstallPhase::downloading, InstallPhase::verifying, InstallPhase::extracting}) {
    ASSERT_TRUE(start("a", 10).has_value());
    update("a", [&](InstallProgress& p) {
      p.phase = phase;
      p.received = 4;
    });
    EXPECT_EQ(register_job(*jobs_, request_for("a", 99)),
              fail("This game is already being installed"));
    EXPECT_EQ(install_status(*jobs_, "a"),
              (std::vector<InstallProgress>{{"a", phase, 4, 10, std::nullopt}}));
    EXPECT_TRUE(has_active_install(*jobs_, "a"));
    set_phase("a", InstallPhase::done);
  }
}

TEST_F(JobRegistryTest, FinishedJobIsReplacedWithFreshCountersAndFlag) {
  for (InstallPhase phase : {InstallPhase::done, InstallPhase::error, InstallPhase::cancelled}) {
    auto first = start("a", 10);
    ASSERT_TRUE(first.has_value());
    cancel_install(*jobs_, "a");
    update("a", [&](InstallProgress& p) {
      p.phase = phase;
      p.received = 10;
      p.error = "Download failed: x";
    });
    EXPECT_FALSE(has_active_install(*jobs_, "a"));

    auto second = start("a", 20);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(first->cancel.get(), second->cancel.get());
    EXPECT_NE(first->number, second->number);
    EXPECT_FALSE(second->cancel->load());
    EXPECT_EQ(
        install_status(*jobs_, "a"),
        (std::vector<InstallProgress>{{"a", InstallPhase::downloading, 0, 20, std::nullopt}}));
    set_phase("a", InstallPhase::done);
  }
}

TEST_F(JobRegistryTest, CancelSetsTheFlagWhateverThePhaseAndEmitsNothing) {
  auto job = start("a");
  ASSERT_TRUE(job.has_value());
  cancel_install(*jobs_, "nobody");
  EXPECT_FALSE(job->cancel->load());
  cancel_install(*jobs_, "a");
  EXPECT_TRUE(job->cancel->load());
  EXPECT_TRUE(sink_->events().empty());
}

TEST_F(JobRegistryTest, UpdateEmitsTheChangedRecordAndSkipsMissingEntries) {
  ASSERT_TRUE(start("a", 9).has_value());
  update(
      "a", [](InstallProgress& p) { p.received = 3; }, sink_.get());
  update_job(*jobs_, sink_.get(),
             {.game_id = "gone", .number = tickets_.at("a").number, .cancel = nullptr},
             [](InstallProgress& p) { p.received = 3; });
  EXPECT_EQ(
      sink_->events(),
      std::vector<std::string>{
          R"(install-progress {"gameId":"a","phase":"downloading","received":3,"total":9,"error":null})"});

  remove_install_entry(*jobs_, "a", tickets_.at("a").number);
  update(
      "a", [](InstallProgress& p) { p.received = 4; }, sink_.get());
  EXPECT_EQ(sink_->events().size(), 1u);
  EXPECT_TRUE(install_status(*jobs_, "a").empty());
}

// A job that has lost its entry to a newer job of the same game changes
// nothing of it, and removing the old job's entry leaves the new one.
TEST_F(JobRegistryTest, AJobChangesOnlyItsOwnEntry) {
  const auto old_job = start("a", 10);
  ASSERT_TRUE(old_job.has_value());
  set_phase("a", InstallPhase::cancelled);
  ASSERT_TRUE(start("a", 20).has_value());
  const std::vector<InstallProgress> fresh{{"a", InstallPhase::downloading, 0, 20, std::nullopt}};

  update_job(*jobs_, sink_.get(), *old_job, [](InstallProgress& p) {
    p.phase = InstallPhase::error;
    p.error = "late";
  });
  remove_install_entry(*jobs_, "a", old_job->number);

  EXPECT_EQ(install_status(*jobs_, "a"), fresh);
  EXPECT_TRUE(sink_->events().empty());
}

// While an uninstall deletes a game's files no job starts for it; what the
// uninstall may remove is the finished job it saw.
TEST_F(JobRegistryTest, UninstallKeepsNewJobsOutUntilItEnds) {
  struct Case {
    std::optional<InstallPhase> phase;  // of the game's job; none: no job
    std::string refusal;                // of begin_uninstall; empty: begins
  };
  const Case cases[] = {
      {std::nullopt, ""},
      {InstallPhase::done, ""},
      {InstallPhase::error, ""},
      {InstallPhase::cancelled, ""},
      {InstallPhase::downloading, "Cancel the install first"},
      {InstallPhase::verifying, "Cancel the install first"},
      {InstallPhase::extracting, "Cancel the install first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase ? static_cast<int>(*c.phase) : -1);
    jobs_ = std::make_shared<JobRegistry>();
    tickets_.clear();
    if (c.phase) {
      ASSERT_TRUE(start("a").has_value());
      set_phase("a", *c.phase);
    }
    const auto begun = begin_uninstall(*jobs_, "a");
    if (!c.refusal.empty()) {
      EXPECT_EQ(begun, fail(c.refusal));
      EXPECT_FALSE(jobs_->uninstalling.contains("a"));
      continue;
    }
    ASSERT_TRUE(begun.has_value()) << begun.error();
    EXPECT_EQ(*begun,
              (UninstallStart{.already_going = false,
                              .finished_job = c.phase ? std::optional(tickets_.at("a").number)
                                                      : std::nullopt}));
    EXPECT_EQ(register_job(*jobs_, request_for("a")), fail(kStillUninstalling));
    // A second uninstall meanwhile has nothing to do, and leaves the mark.
    EXPECT_EQ(begin_uninstall(*jobs_, "a"), UninstallStart{.already_going = true});
    EXPECT_TRUE(jobs_->uninstalling.contains("a"));
    EXPECT_TRUE(register_job(*jobs_, request_for("b")).has_value());
    end_uninstall(*jobs_, "a");
    EXPECT_TRUE(register_job(*jobs_, request_for("a")).has_value());
  }
}

TEST_F(JobRegistryTest, FailedEmissionStillKeepsTheChange) {
  ASSERT_TRUE(start("a").has_value());
  FailingSink failing;
  update(
      "a", [](InstallProgress& p) { p.received = 5; }, &failing);
  EXPECT_EQ(install_status(*jobs_, "a").at(0).received, 5u);
}

TEST_F(JobRegistryTest, ExtractionReporterDropsOnlyEarlyPartialExtractingReports) {
  ASSERT_TRUE(start("a").has_value());
  const ProgressReporter report = make_extraction_reporter(jobs_, sink_, tickets_.at("a"));
  auto last_event = [&] {
    const auto events = sink_->events();
    return events.empty() ? std::string() : events.back();
  };
  // Creation counts as the last report, so a partial one right away waits.
  report(InstallPhase::extracting, 1, 100);
  EXPECT_TRUE(sink_->events().empty());
  report(InstallPhase::verifying, 0, 0);
  report(InstallPhase::extracting, 0, 0);
  EXPECT_EQ(sink_->events().size(), 2u);
  report(InstallPhase::extracting, 10, 100);
  EXPECT_EQ(sink_->events().size(), 2u);
  report(InstallPhase::extracting, 100, 100);
  EXPECT_EQ(sink_->events().size(), 3u);
  // The interval under test is real time passing.
  std::this_thread::sleep_for(std::chrono::milliseconds(160));
  report(InstallPhase::extracting, 20, 100);
  EXPECT_EQ(
      last_event(),
      R"(install-progress {"gameId":"a","phase":"extracting","received":20,"total":100,"error":null})");
  report(InstallPhase::extracting, 30, 100);
  EXPECT_EQ(sink_->events().size(), 4u);
}

}  // namespace
}  // namespace wexen::install
