#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "install/install_progress_json.h"
#include "install/job_registry.h"
#include "install/run_install.h"
#include "library/library_records.h"
#include "support/install/archive_builder.h"
#include "support/net/https_server.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::install {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::wait_until;
using test::net::generated_body;

// One "install-progress" event as the page would parse it, with its time.
struct Event {
  std::string game_id;
  std::string phase;
  std::uint64_t received;
  std::uint64_t total;
  nlohmann::json error;
  Clock::time_point at;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << e.game_id << " " << e.phase << " " << e.received << "/" << e.total << " "
             << e.error.dump();
}

class RecordingSink : public EventSink {
 public:
  void emit(std::string_view name, const std::string& payload) override {
    const auto at = Clock::now();
    EXPECT_EQ(name, "install-progress");
    const auto json = nlohmann::ordered_json::parse(payload);
    // Keys in the page's order, compact.
    EXPECT_EQ(json.dump(), payload);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"gameId", "phase", "received", "total", "error"}));
    std::lock_guard lock(mutex_);
    events_.push_back({json["gameId"], json["phase"], json["received"], json["total"],
                       nlohmann::json(json["error"]), at});
  }

  std::vector<Event> of(const std::string& game_id) {
    std::lock_guard lock(mutex_);
    std::vector<Event> mine;
    for (const Event& e : events_) {
      if (e.game_id == game_id) mine.push_back(e);
    }
    return mine;
  }

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
};

class InstallPipelineTest : public testing::Test {
 protected:
  InstallPipelineTest() {
    context_.jobs = jobs_;
    context_.library = library_;
    context_.events = events_;
    context_.download.connect_timeout = 5s;
    context_.download.read_timeout = 5s;
    context_.download.ca_file = server_.ca_file();
    context_.download.connect_to = server_.connect_to();
  }

  // A test that stopped early leaves no job running into the next one's
  // folders: cancel what is left and let it end while the server still runs.
  ~InstallPipelineTest() override {
    for (const InstallProgress& job : install_status(*jobs_, std::nullopt)) {
      cancel_install(*jobs_, job.game_id);
    }
    wait_until([&] {
      for (const InstallProgress& job : install_status(*jobs_, std::nullopt)) {
        if (is_active(job.phase)) return false;
      }
      return true;
    });
  }

  InstallRequest request(const std::string& game_id, const std::string& path,
                         std::optional<std::uint64_t> size = std::nullopt,
                         const std::string& version = "1.0") {
    return InstallRequest{.game_id = *library::GameId::make(game_id),
                          .slug = game_id,
                          .title = "Game " + game_id,
                          .version = *library::Version::make(version),
                          .url = *url::parse("https://cdn.wexen.example" + path),
                          .size = size};
  }

  // A stored ZIP of one folder with a program: its size and the sum of its
  // entries' uncompressed sizes.
  std::pair<std::uint64_t, std::uint64_t> make_zip(const fs::path& archive,
                                                   std::size_t program_size) {
    test::install::zip_tree(
        archive,
        {{"Game/"}, {"Game/Game.exe", generated_body(program_size)}, {"Game/readme.txt", "hello"}},
        {"-r", "-0"}, {"Game"});
    return {fs::file_size(archive), program_size + 5};
  }

  // The last event of the game once it is in a final phase.
  Event wait_for_end(const std::string& game_id) {
    const bool ended = wait_until(
        [&] {
          const auto events = events_->of(game_id);
          return !events.empty() && !is_active_name(events.back().phase);
        },
        60s);
    EXPECT_TRUE(ended) << game_id << " did not end";
    const auto events = events_->of(game_id);
    return events.empty() ? Event{} : events.back();
  }

  static bool is_active_name(const std::string& phase) {
    return phase == "downloading" || phase == "verifying" || phase == "extracting";
  }

  std::uint64_t received_so_far(const std::string& game_id) {
    const auto status = install_status(*jobs_, game_id);
    return status.empty() ? 0 : status.front().received;
  }

  // The game's temporary downloads: "<game id>.part", or anything else a
  // download of the game might name after it.
  std::vector<fs::path> part_files(const std::string& game_id) {
    std::vector<fs::path> files;
    std::error_code missing;
    for (fs::directory_iterator it(data_ / "tmp", missing), end; !missing && it != end; ++it) {
      if (it->path().filename().string().starts_with(game_id)) files.push_back(it->path());
    }
    return files;
  }

  // Everything in "tmp".
  std::vector<fs::path> tmp_files() {
    std::vector<fs::path> files;
    std::error_code missing;
    for (fs::directory_iterator it(data_ / "tmp", missing), end; !missing && it != end; ++it) {
      files.push_back(it->path());
    }
    return files;
  }

  test::TempDir data_;
  test::net::HttpsServer server_;
  std::shared_ptr<JobRegistry> jobs_ = std::make_shared<JobRegistry>();
  std::shared_ptr<library::Library> library_ = std::make_shared<library::Library>(data_.path());
  std::shared_ptr<RecordingSink> events_ = std::make_shared<RecordingSink>();
  InstallContext context_;
};

TEST_F(InstallPipelineTest, ZipInstallReportsTheWholeSequenceAndRecordsTheGame) {
  const fs::path archive = server_.folder() / "game.zip";
  const auto [archive_size, unpacked] = make_zip(archive, 2'000'000);
  // Paced, so that the download lasts about a second.
  server_.route("/game.zip", {{"body_file", archive.string()},
                              {"pace", {{"bytes", 65536}, {"interval", 0.03}}}});
  // An earlier version and a stray file go once the new one is recorded.
  fs::create_directories(data_ / "games" / "space" / "0.9" / "bin");
  std::ofstream(data_ / "games" / "space" / "stray.txt") << "x";

  ASSERT_TRUE(start_install(context_, request("space", "/game.zip", 123)).has_value());
  const Event last = wait_for_end("space");
  ASSERT_EQ(last.phase, "done") << last;

  const auto events = events_->of("space");
  std::size_t i = 0;
  // Downloading: the response's length at once, updates, the final count.
  ASSERT_EQ(events.at(i).phase, "downloading");
  EXPECT_EQ(events[i].received, 0u);
  EXPECT_EQ(events[i].total, archive_size);
  for (++i; i < events.size() && events[i].phase == "downloading"; ++i) {
    EXPECT_EQ(events[i].total, archive_size) << events[i];
    EXPECT_GE(events[i].received, events[i - 1].received) << events[i];
    const bool final_count = i + 1 < events.size() && events[i + 1].phase != "downloading";
    if (!final_count) {
      // While data flows, no two events closer than the interval.
      EXPECT_GE(events[i].at - events[i - 1].at, 140ms) << events[i];
    }
  }
  EXPECT_GE(i, 3u) << "updates while the download flowed";
  EXPECT_EQ(events[i - 1].received, archive_size);
  // Verifying, then extracting from 0 of 0 to the total.
  ASSERT_EQ(events.at(i).phase, "verifying");
  EXPECT_EQ(events[i].received, 0u);
  EXPECT_EQ(events[i].total, 0u);
  ++i;
  ASSERT_EQ(events.at(i).phase, "extracting");
  EXPECT_EQ(events[i].received, 0u);
  EXPECT_EQ(events[i].total, 0u);
  for (++i; i < events.size() && events[i].phase == "extracting"; ++i) {
    EXPECT_EQ(events[i].total, unpacked) << events[i];
  }
  EXPECT_EQ(events[i - 1].received, unpacked);
  // Done, with received equal to total, and nothing after it.
  ASSERT_EQ(i + 1, events.size());
  EXPECT_EQ(events[i].phase, "done");
  EXPECT_EQ(events[i].received, unpacked);
  EXPECT_EQ(events[i].total, unpacked);
  EXPECT_TRUE(events[i].error.is_null());

  EXPECT_EQ(install_status(*jobs_, "space").at(0),
            (InstallProgress{"space", InstallPhase::done, unpacked, unpacked, std::nullopt}));
  const auto record = library::find_installed(*library_, "space");
  ASSERT_TRUE(record.has_value()) << record.error();
  EXPECT_EQ(record->launch, "Game/Game.exe");
  EXPECT_EQ(record->version, "1.0");
  EXPECT_EQ(record->size_on_disk, unpacked);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(data_ / "games" / "space")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"1.0"});
  EXPECT_TRUE(part_files("space").empty());
}

TEST_F(InstallPipelineTest, StatusRightAfterStartShowsTheNewJobBeforeAnyEvent) {
  server_.route("/late.bin", {{"head_delay", 1}, {"body", "data"}});
  ASSERT_TRUE(start_install(context_, request("late", "/late.bin", 4096)).has_value());
  EXPECT_EQ(install_status(*jobs_, "late"),
            (std::vector<InstallProgress>{{"late", InstallPhase::downloading, 0, 4096, {}}}));
  EXPECT_TRUE(events_->of("late").empty());
  EXPECT_EQ(wait_for_end("late").phase, "done");
}

TEST_F(InstallPipelineTest, SecondInstallOfAnActiveGameIsRefused) {
  server_.route("/slow.bin",
                {{"body_size", 600'000}, {"pace", {{"bytes", 60000}, {"interval", 0.1}}}});
  ASSERT_TRUE(start_install(context_, request("slow", "/slow.bin")).has_value());
  ASSERT_TRUE(wait_until([&] { return received_so_far("slow") > 0; }));
  EXPECT_EQ(start_install(context_, request("slow", "/other.bin", 5)),
            fail("This game is already being installed"));
  const Event last = wait_for_end("slow");
  EXPECT_EQ(last.phase, "done") << last;
  ASSERT_EQ(server_.requests().size(), 1u);

  // Once finished, the same game installs again with a fresh entry.
  server_.route("/again.bin", {{"head_delay", 1}, {"body", "again"}});
  ASSERT_TRUE(start_install(context_, request("slow", "/again.bin", 9, "2.0")).has_value());
  EXPECT_EQ(install_status(*jobs_, "slow"),
            (std::vector<InstallProgress>{{"slow", InstallPhase::downloading, 0, 9, {}}}));
  EXPECT_TRUE(
      wait_until([&] { return library::find_installed(*library_, "slow")->version == "2.0"; }));
  EXPECT_EQ(wait_for_end("slow").phase, "done");
}

TEST_F(InstallPipelineTest, TwoGamesInstallAtTheSameTime) {
  const nlohmann::json paced = {{"bytes", 50000}, {"interval", 0.05}};
  server_.route("/a.bin", {{"body_size", 1'000'000}, {"pace", paced}});
  server_.route("/b.bin", {{"body_size", 1'000'000}, {"pace", paced}});
  ASSERT_TRUE(start_install(context_, request("game-a", "/a.bin")).has_value());
  ASSERT_TRUE(start_install(context_, request("game-b", "/b.bin")).has_value());
  // Both are under way before either ends.
  EXPECT_TRUE(wait_until([&] {
    return received_so_far("game-a") > 0 && received_so_far("game-b") > 0 &&
           has_active_install(*jobs_, "game-a") && has_active_install(*jobs_, "game-b");
  }));
  EXPECT_EQ(wait_for_end("game-a").phase, "done");
  EXPECT_EQ(wait_for_end("game-b").phase, "done");
  EXPECT_EQ(install_status(*jobs_, std::nullopt).size(), 2u);
}

TEST_F(InstallPipelineTest, CancellingDuringTheDownloadEndsCancelledWithoutError) {
  server_.route("/big.zip",
                {{"body_size", 20'000'000}, {"pace", {{"bytes", 65536}, {"interval", 0.02}}}});
  ASSERT_TRUE(start_install(context_, request("big", "/big.zip")).has_value());
  ASSERT_TRUE(wait_until([&] { return received_so_far("big") > 0; }));
  ASSERT_EQ(part_files("big"), std::vector<fs::path>{data_ / "tmp" / "big.part"});
  cancel_install(*jobs_, "big");
  const Event last = wait_for_end("big");
  EXPECT_EQ(last.phase, "cancelled");
  EXPECT_TRUE(last.error.is_null());
  EXPECT_LT(last.received, 20'000'000u);
  EXPECT_TRUE(part_files("big").empty());
  EXPECT_FALSE(library::find_installed(*library_, "big").has_value());
  EXPECT_FALSE(fs::exists(data_ / "games" / "big" / "1.0"));
}

TEST_F(InstallPipelineTest, FailuresEndInErrorWithTheStepsMessage) {
  struct Case {
    std::string game;
    nlohmann::json route;
    std::optional<std::string> sha256;
    std::string message;
  };
  const std::vector<Case> cases{
      {"missing", {{"status", 404}}, {}, "Download failed: the server answered 404 Not Found"},
      {"tampered",
       {{"body", "not what the store sent"}},
       std::string(64, 'a'),
       "The download is corrupted (checksum mismatch). Try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    server_.route("/" + c.game, c.route);
    InstallRequest r = request(c.game, "/" + c.game, 10);
    r.sha256 = c.sha256;
    ASSERT_TRUE(start_install(context_, r).has_value());
    const Event last = wait_for_end(c.game);
    EXPECT_EQ(last.phase, "error");
    EXPECT_EQ(last.error, c.message);
    EXPECT_TRUE(part_files(c.game).empty());
    EXPECT_EQ(install_status(*jobs_, c.game).at(0).error, c.message);
  }
  // A refused response sends no progress before the final event.
  EXPECT_EQ(events_->of("missing").size(), 1u);
}

// A launcher killed mid-download leaves the game's partial file behind; the
// next install of the game, whether it succeeds or fails, leaves nothing in
// "tmp".
TEST_F(InstallPipelineTest, NextInstallClearsWhatAKilledDownloadLeft) {
  const fs::path archive = server_.folder() / "game.zip";
  make_zip(archive, 1000);
  server_.route("/game.zip", {{"body_file", archive.string()}});
  server_.route("/gone.zip", {{"status", 404}});
  for (const std::string path : {"/game.zip", "/gone.zip"}) {
    SCOPED_TRACE(path);
    events_ = std::make_shared<RecordingSink>();
    context_.events = events_;
    fs::create_directories(data_ / "tmp");
    // A killed launcher's partial download of the game: longer than the
    // archive, so that writing over it would leave its tail.
    std::ofstream(data_ / "tmp" / "space.part") << generated_body(3'000'000);
    ASSERT_TRUE(start_install(context_, request("space", path)).has_value());
    const Event last = wait_for_end("space");
    EXPECT_EQ(last.phase, path == "/game.zip" ? "done" : "error") << last;
    EXPECT_EQ(tmp_files(), std::vector<fs::path>{});
  }
}

TEST_F(InstallPipelineTest, LibraryWriteFailureEndsInErrorButKeepsTheRecordInMemory) {
  server_.route("/tool.bin", {{"body", "tool"}});
  // library.json cannot be replaced while a folder holds its name.
  fs::create_directories(data_ / "library.json" / "in-the-way");
  ASSERT_TRUE(start_install(context_, request("tool", "/tool.bin")).has_value());
  const Event last = wait_for_end("tool");
  EXPECT_EQ(last.phase, "error");
  const auto record = library::find_installed(*library_, "tool");
  ASSERT_TRUE(record.has_value());
  // The message is the library's own for this failure.
  EXPECT_EQ(last.error, library::record_install(*library_, *record).error());
  EXPECT_TRUE(part_files("tool").empty());
}

}  // namespace
}  // namespace wexen::install
