#include "install/download_archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "support/app/immutable_attribute.h"
#include "support/file_contents.h"
#include "support/links.h"
#include "support/net/https_server.h"
#include "support/os_codes.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::install {
namespace {

using test::read_file;
using test::sha256_hex;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::net::generated_body;
using Clock = std::chrono::steady_clock;

constexpr char kEmptySha256[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The failure message, or "success": readable when a check fails.
template <typename T>
std::string error_of(const Cancellable<T>& result) {
  if (result) return "success";
  EXPECT_FALSE(result.error().cancelled());
  return result.error().message();
}

struct Report {
  std::uint64_t received;
  std::uint64_t total;
  Clock::time_point at;
};

class DownloadArchiveTest : public testing::Test {
 protected:
  DownloadArchiveTest() {
    options_.connect_timeout = 5s;
    options_.read_timeout = 1s;
    options_.ca_file = server_.ca_file();
    options_.connect_to = server_.connect_to();
  }

  Cancellable<DownloadedArchive> download(const std::string& address,
                                          std::optional<std::uint64_t> size = std::nullopt) {
    return download_into(data_.path(), address, size);
  }

  Cancellable<DownloadedArchive> download_into(const fs::path& data_dir, const std::string& address,
                                               std::optional<std::uint64_t> size = std::nullopt) {
    const InstallRequest request{.game_id = *library::GameId::make("space-game"),
                                 .slug = "space-game",
                                 .title = "Space Game",
                                 .version = *library::Version::make("1.0"),
                                 .url = *url::parse(address),
                                 .size = size};
    const DownloadProgress progress = [this](std::uint64_t received, std::uint64_t total) {
      reports_.push_back({received, total, Clock::now()});
      if (on_report_) on_report_(reports_.back());
    };
    temp_file_.reset();
    return download_archive(data_dir, request, cancel_, progress, Settings{}, options_, temp_file_);
  }

  // Every file in the temporary folder.
  std::vector<fs::path> tmp_files() const {
    std::vector<fs::path> files;
    std::error_code missing;
    for (fs::directory_iterator it(data_ / "tmp", missing), end; !missing && it != end; ++it) {
      files.push_back(it->path());
    }
    return files;
  }

  // The game's one temporary file.
  fs::path part_file() const { return data_ / "tmp" / "space-game.part"; }

  test::TempDir data_;
  test::net::HttpsServer server_;
  DownloadOptions options_;
  CancelFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<Report> reports_;
  std::function<void(const Report&)> on_report_;
  std::optional<fs::path> temp_file_;
};

TEST_F(DownloadArchiveTest, FollowsFourRedirectsBetweenAllowedHosts) {
  server_.route("/r0", {{"redirect", "https://store.wexen.example/r1"}});
  server_.route("/r1", {{"redirect", "https://wexen-games.s3.amazonaws.com/r2"}, {"status", 301}});
  server_.route("/r2", {{"redirect", "https://cdn.wexen.example/r3"}, {"status", 307}});
  server_.route("/r3", {{"redirect", "game.zip"}, {"status", 308}});
  server_.route("/game.zip", {{"body_size", 300000}});

  const auto result = download("https://cdn.wexen.example/r0");
  ASSERT_TRUE(result.has_value()) << result.error();
  const std::string body = generated_body(300000);
  EXPECT_EQ(temp_file_, part_file());
  EXPECT_EQ(result->file, part_file());
  EXPECT_EQ(tmp_files(), std::vector<fs::path>{part_file()});
  EXPECT_EQ(result->sha256, sha256_hex(body));
  EXPECT_EQ(read_file(result->file), body);
  ASSERT_GE(reports_.size(), 2u);
  EXPECT_EQ(reports_.front().received, 0u);
  EXPECT_EQ(reports_.front().total, 300000u);
  EXPECT_EQ(reports_.back().received, 300000u);
  EXPECT_EQ(reports_.back().total, 300000u);

  // Every request of the chain carries the user agent and nothing of ours besides.
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 5u);
  for (const auto& request : requests) {
    EXPECT_EQ(request["headers"],
              nlohmann::json::parse(R"([["Host", ")" + request["headers"][0][1].get<std::string>() +
                                    R"("], ["User-Agent", "WexenStore/0.1.0"]])"));
  }
  EXPECT_EQ(requests[2]["headers"][0][1], "wexen-games.s3.amazonaws.com");
}

TEST_F(DownloadArchiveTest, FailuresEndTheDownloadWithTheirMessage) {
  struct Case {
    std::string name;
    nlohmann::json route;
    std::string message;
    bool file_created;
  };
  const std::vector<Case> cases{
      {"five-redirects",
       {{"redirect", "/five-redirects/1"}},
       "Download failed: too many redirects",
       false},
      {"plain-http",
       {{"redirect", "http://cdn.wexen.example/game.zip"}},
       "Download failed: redirect to a host that is not allowed",
       false},
      {"foreign-host",
       {{"redirect", "https://evil.example/game.zip"}},
       "Download failed: redirect to a host that is not allowed",
       false},
      {"not-found", {{"status", 404}}, "Download failed: the server answered 404 Not Found", false},
      {"server-error",
       {{"status", 500}, {"body", "oops"}},
       "Download failed: the server answered 500 Internal Server Error",
       false},
      {"odd-status",
       {{"status", 599}},
       "Download failed: the server answered 599 <unknown status code>",
       false},
      {"slow-head",
       {{"head_delay", 4}, {"body", "late"}},
       "Download failed: timed out waiting for data",
       false},
      {"stall",
       {{"body_size", 200000}, {"stall_after", 100000}, {"stall_seconds", 30}},
       "Download interrupted: timed out waiting for data",
       true},
      {"reset",
       {{"body_size", 200000}, {"reset_after", 100000}},
       "Download interrupted: connection to cdn.wexen.example lost while receiving: Connection "
       "reset by peer",
       true},
      {"short",
       {{"body_size", 200000}, {"close_after", 100000}},
       "Download interrupted: the connection closed before the whole response arrived",
       true},
  };
  for (int i = 1; i <= 5; ++i) {
    server_.route("/five-redirects/" + std::to_string(i),
                  {{"redirect", "/five-redirects/" + std::to_string(i + 1)}});
  }
  server_.route("/five-redirects/6", {{"body", "never"}});

  for (const Case& c : cases) {
    // Under Wine's Schannel a reset reads as libcurl's own "Connection was
    // reset" and a clean TLS close is never seen.
    if (test::running_under_wine() && (c.name == "reset" || c.name == "short")) continue;
    SCOPED_TRACE(c.name);
    server_.route("/" + c.name, c.route);
    reports_.clear();
    std::error_code ignored;
    fs::remove_all(data_ / "tmp", ignored);
    EXPECT_EQ(error_of(download("https://cdn.wexen.example/" + c.name)), c.message);
    // The file is named, and so left to the job to delete, before the request.
    EXPECT_EQ(temp_file_, part_file());
    EXPECT_EQ(tmp_files(),
              c.file_created ? std::vector<fs::path>{part_file()} : std::vector<fs::path>{});
    // The first progress report comes with a success status only.
    EXPECT_EQ(!reports_.empty(), c.file_created);
  }
}

TEST_F(DownloadArchiveTest, NoContentGivesAnEmptyFileAndTheEmptyDigest) {
  server_.route("/empty", {{"status", 204}});
  const auto result = download("https://cdn.wexen.example/empty", 5000);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->sha256, kEmptySha256);
  EXPECT_EQ(fs::file_size(result->file), 0u);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_.front().total, 0u);  // exactly known: no body
  EXPECT_EQ(reports_.back().received, 0u);
}

TEST_F(DownloadArchiveTest, ExpectedSizeComesFromTheExactLengthElseTheAnnouncedSize) {
  struct Case {
    std::string name;
    nlohmann::json route;
    std::optional<std::uint64_t> size;
    std::uint64_t first_total;
    std::uint64_t final_total;
  };
  const nlohmann::json paced = {{"bytes", 40000}, {"interval", 0.1}};
  const std::vector<Case> cases{
      {"declared-wins", {{"body_size", 200000}}, 999, 200000, 200000},
      {"unknown", {{"body_size", 200000}, {"length", "chunked"}, {"pace", paced}}, {}, 0, 200000},
      {"close-delimited",
       {{"body_size", 200000}, {"length", "close"}, {"pace", paced}},
       {},
       0,
       200000},
      {"announced", {{"body_size", 200000}, {"length", "chunked"}}, 300000, 300000, 300000},
      {"announced-too-small", {{"body_size", 200000}, {"length", "chunked"}}, 100, 100, 200000},
  };
  for (const Case& c : cases) {
    // Wine's Schannel never reports the server's TLS close.
    if (test::running_under_wine() && c.name == "close-delimited") continue;
    SCOPED_TRACE(c.name);
    server_.route("/" + c.name, c.route);
    reports_.clear();
    const auto result = download("https://cdn.wexen.example/" + c.name, c.size);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->sha256, sha256_hex(generated_body(200000)));
    ASSERT_GE(reports_.size(), 2u);
    for (std::size_t i = 0; i + 1 < reports_.size(); ++i) {
      EXPECT_EQ(reports_[i].total, c.first_total) << "report " << i;
    }
    EXPECT_EQ(reports_.back().received, 200000u);
    EXPECT_EQ(reports_.back().total, c.final_total);
  }
}

TEST_F(DownloadArchiveTest, ReportsAtMostEvery150MillisecondsWhileDataFlows) {
  server_.route("/paced",
                {{"body_size", 1'000'000}, {"pace", {{"bytes", 50000}, {"interval", 0.05}}}});
  const auto result = download("https://cdn.wexen.example/paced");
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_GE(reports_.size(), 3u) << "one report at the head, some while flowing, one at the end";
  // Between the report at the head and the one at the end, none is closer
  // than the interval to the one before it.
  for (std::size_t i = 1; i + 1 < reports_.size(); ++i) {
    // (Less a little for the time between the check and this recording.)
    EXPECT_GE(reports_[i].at - reports_[i - 1].at, kProgressInterval - 2ms) << "report " << i;
    EXPECT_GE(reports_[i].received, reports_[i - 1].received);
  }
  EXPECT_EQ(reports_.back().received, 1'000'000u);
}

TEST_F(DownloadArchiveTest, CancellationIsSeenWithTheNextPieceAndWinsOverAnError) {
  struct Case {
    std::string name;
    nlohmann::json route;
  };
  const nlohmann::json paced = {{"bytes", 20000}, {"interval", 0.05}};
  const std::vector<Case> cases{
      {"flowing", {{"body_size", 5'000'000}, {"pace", paced}}},
      // The flag is set before the stall; the read timeout's error comes next.
      {"stalling",
       {{"body_size", 5'000'000}, {"pace", paced}, {"stall_after", 200000}, {"stall_seconds", 30}}},
  };
  // Cancel at the first report while the body flows.
  on_report_ = [this](const Report& report) {
    if (report.received > 0) cancel_->store(true);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("/" + c.name, c.route);
    cancel_->store(false);
    const auto result = download("https://cdn.wexen.example/" + c.name);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Stop::cancel());
  }
}

TEST_F(DownloadArchiveTest, CancellationTakesEffectWhileTheServerSendsNothing) {
  struct Case {
    std::string name;
    nlohmann::json route;
    bool cancel_at_start;  // else at the first report, once the head is in
  };
  const std::vector<Case> cases{
      {"no-head-for-20-s", {{"head_delay", 20}, {"body", "late"}}, true},
      {"no-body-for-20-s", {{"body_size", 1000}, {"stall_after", 0}, {"stall_seconds", 20}}, false},
  };
  // Far longer than the test waits: only the cancellation can end it early.
  options_.read_timeout = 60s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("/" + c.name, c.route);
    std::optional<Clock::time_point> cancelled_at;
    cancel_->store(c.cancel_at_start);
    if (c.cancel_at_start) cancelled_at = Clock::now();
    on_report_ = [&](const Report&) {
      if (!cancel_->exchange(true)) cancelled_at = Clock::now();
    };
    const auto result = download("https://cdn.wexen.example/" + c.name);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Stop::cancel());
    ASSERT_TRUE(cancelled_at.has_value());
    // Well below the 20 s the server keeps silent.
    EXPECT_LT(Clock::now() - *cancelled_at, 3s);
  }
}

TEST_F(DownloadArchiveTest, DeclaredLengthLargerThanTheFreeSpaceFailsAtOnce) {
  struct Case {
    std::string name;
    nlohmann::json route;
    std::string message;  // empty: downloads
    bool file_created;
  };
  const std::vector<Case> cases{
      {"declared",
       {{"body_size", 2 * 1024 * 1024}},
       "Not enough disk space to download this game (needs 2.1 MB, 1.0 MB free). Free up some "
       "space and try again.",
       false},
      // Nothing to compare before the body: the disk fills up.
      {"undeclared",
       {{"body_size", 2 * 1024 * 1024}, {"length", "chunked"}},
       platform::os_error_text(ENOSPC),
       true},
      {"fits", {{"body_size", 512 * 1024}}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SmallTmpfs disk(1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "needs a tmpfs of its own: " << disk.error();
    server_.route("/" + c.name, c.route);
    reports_.clear();
    const auto result = download_into(disk.path(), "https://cdn.wexen.example/" + c.name);
    // The download's file is made only once the length is known to fit.
    EXPECT_EQ(fs::exists(disk / "tmp") && !fs::is_empty(disk / "tmp"), c.file_created);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
      continue;
    }
    EXPECT_EQ(error_of(result), c.message);
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.front().received, 0u);
  }
}

// What a killed launcher left under the game's file name, a longer partial
// download or a link put in its place, is replaced by the next download of
// the game, never written through, and gone even when that download fails
// before its file is made: "tmp" never holds more than one file per game.
TEST_F(DownloadArchiveTest, ReplacesWhatAnEarlierDownloadLeft) {
  struct Case {
    std::string name;
    bool link;          // a link to a file outside "tmp"; else a partial download
    std::string route;  // "/small" answers "small", "/missing" 404
  };
  const Case cases[] = {
      {"partial download", false, "/small"},
      {"partial download, then 404", false, "/missing"},
      {"link", true, "/small"},
      {"link, then 404", true, "/missing"},
  };
  server_.route("/small", {{"body", "small"}});
  server_.route("/missing", {{"status", 404}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(data_ / "tmp", ignored);
    fs::create_directories(data_ / "tmp");
    std::ofstream(data_ / "target") << "not the launcher's";
    if (c.link) {
      // Wine makes no symbolic links; the other cases still run there.
      if (!test::make_symlink(data_ / "target", part_file())) continue;
    } else {
      std::ofstream(part_file()) << generated_body(500000);
    }
    const auto result = download("https://cdn.wexen.example" + c.route);
    EXPECT_EQ(temp_file_, part_file());
    EXPECT_EQ(read_file(data_ / "target"), "not the launcher's");
    if (c.route == "/missing") {
      EXPECT_EQ(error_of(result), "Download failed: the server answered 404 Not Found");
      EXPECT_TRUE(tmp_files().empty());
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->file, part_file());
    EXPECT_EQ(tmp_files(), std::vector<fs::path>{part_file()});
    EXPECT_FALSE(fs::is_symlink(part_file()));
    EXPECT_EQ(read_file(part_file()), "small");
    EXPECT_EQ(result->sha256, sha256_hex("small"));
  }
}

TEST_F(DownloadArchiveTest, LocalFileFailuresGiveTheSystemText) {
  server_.route("/game.zip", {{"body", "zip"}});

  // The temporary folder cannot be made: a file holds its name. Wine names
  // it "Directory name invalid" (267), not the code Windows gives.
  if (test::running_under_wine()) GTEST_SKIP() << "Wine's code differs from Windows' here";
  std::ofstream(data_ / "tmp") << "in the way";
  EXPECT_EQ(error_of(download("https://cdn.wexen.example/game.zip")),
            platform::os_error_text(test::os_codes().below_a_file));
  EXPECT_FALSE(temp_file_.has_value());
  EXPECT_TRUE(server_.requests().empty());

  // The temporary file cannot be made: the folder takes no new file (root
  // ignores permission bits, not the immutable attribute).
  fs::remove(data_ / "tmp");
  fs::create_directories(data_ / "tmp");
  const test::commands::ImmutableAttribute immutable(data_ / "tmp");
  if (!immutable.ok()) GTEST_SKIP() << immutable.why_not();
  EXPECT_EQ(error_of(download("https://cdn.wexen.example/game.zip")),
            platform::os_error_text(EPERM));
  EXPECT_EQ(temp_file_, part_file());
}

}  // namespace
}  // namespace wexen::install
