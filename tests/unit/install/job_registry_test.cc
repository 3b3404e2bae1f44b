#include "install/job_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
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
  InstallRequest request;
  request.game_id = std::move(id);
  request.slug = "slug";
  request.title = "Title";
  request.version = "1.0";
  request.url = *url::parse("https://cdn.wexen.example/game.zip");
  request.size = size;
  return request;
}

class JobRegistryTest : public testing::Test {
 protected:
  void set_phase(const std::string& id, InstallPhase phase) {
    update_job(*jobs_, nullptr, id, [&](InstallProgress& p) { p.phase = phase; });
  }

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
  ASSERT_TRUE(register_job(*jobs_, request_for("a", 1234)).has_value());
  ASSERT_TRUE(register_job(*jobs_, request_for("b")).has_value());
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
    ASSERT_TRUE(register_job(*jobs_, request_for("a", 10)).has_value());
    update_job(*jobs_, nullptr, "a", [&](InstallProgress& p) {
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
    auto first = register_job(*jobs_, request_for("a", 10));
    ASSERT_TRUE(first.has_value());
    cancel_install(*jobs_, "a");
    update_job(*jobs_, nullptr, "a", [&](InstallProgress& p) {
      p.phase = phase;
      p.received = 10;
      p.error = "Download failed: x";
    });
    EXPECT_FALSE(has_active_install(*jobs_, "a"));

    auto second = register_job(*jobs_, request_for("a", 20));
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(first->get(), second->get());
    EXPECT_FALSE(second.value()->load());
    EXPECT_EQ(
        install_status(*jobs_, "a"),
        (std::vector<InstallProgress>{{"a", InstallPhase::downloading, 0, 20, std::nullopt}}));
    set_phase("a", InstallPhase::done);
  }
}

TEST_F(JobRegistryTest, CancelSetsTheFlagWhateverThePhaseAndEmitsNothing) {
  auto flag = register_job(*jobs_, request_for("a"));
  ASSERT_TRUE(flag.has_value());
  cancel_install(*jobs_, "nobody");
  EXPECT_FALSE(flag.value()->load());
  cancel_install(*jobs_, "a");
  EXPECT_TRUE(flag.value()->load());
  EXPECT_TRUE(sink_->events().empty());
}

TEST_F(JobRegistryTest, UpdateEmitsTheChangedRecordAndSkipsMissingEntries) {
  ASSERT_TRUE(register_job(*jobs_, request_for("a", 9)).has_value());
  update_job(*jobs_, sink_.get(), "a", [](InstallProgress& p) { p.received = 3; });
  update_job(*jobs_, sink_.get(), "gone", [](InstallProgress& p) { p.received = 3; });
  EXPECT_EQ(
      sink_->events(),
      std::vector<std::string>{
          R"(install-progress {"gameId":"a","phase":"downloading","received":3,"total":9,"error":null})"});

  remove_install_entry(*jobs_, "a");
  update_job(*jobs_, sink_.get(), "a", [](InstallProgress& p) { p.received = 4; });
  EXPECT_EQ(sink_->events().size(), 1u);
  EXPECT_TRUE(install_status(*jobs_, "a").empty());
}

TEST_F(JobRegistryTest, FailedEmissionStillKeepsTheChange) {
  ASSERT_TRUE(register_job(*jobs_, request_for("a")).has_value());
  FailingSink failing;
  update_job(*jobs_, &failing, "a", [](InstallProgress& p) { p.received = 5; });
  EXPECT_EQ(install_status(*jobs_, "a").at(0).received, 5u);
}

TEST_F(JobRegistryTest, ExtractionReporterDropsOnlyEarlyPartialExtractingReports) {
  ASSERT_TRUE(register_job(*jobs_, request_for("a")).has_value());
  const ProgressReporter report = make_extraction_reporter(jobs_, sink_, "a");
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
