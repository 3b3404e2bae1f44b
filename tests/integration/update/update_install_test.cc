#include "update/update_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <thread>

#include "platform/folders.h"
#include "support/environment.h"
#include "support/update/debian_package.h"
#include "support/update/recording_doubles.h"
#include "support/wait.h"
#include "update/update_check.h"
#include "update_fixture.h"

namespace wexen::update {
namespace {

const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi";

class InstallAppUpdate : public UpdateServerTest {
 protected:
  Status install() {
    return install_app_update(pending_, settings_, http_, starter_, recording_exit_hooks());
  }

  void SetUp() override {
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
    std::filesystem::create_directories(tmp_);
    test::set_env("TMPDIR", tmp_.string());
  }
  void TearDown() override {
    old_tmpdir_ ? test::set_env("TMPDIR", *old_tmpdir_) : test::unset_env("TMPDIR");
  }

  // The installer's private folder is gone once the install has ended.
  void expect_folder_removed() {
    ASSERT_FALSE(starter_.starts().empty());
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
  }

  // The installer reads the verified bytes, held where no program of the
  // player's can change them (a sealed copy in memory, named under /proc).
  void expect_started_deb(const std::string& bytes) {
    ASSERT_EQ(starter_.starts().size(), 1u);
    const auto start = starter_.starts()[0];
    ASSERT_FALSE(start.file_path.empty()) << "no installer file was handed over";
    EXPECT_EQ(start.command, (InstallerCommand{"pkexec", {"dpkg", "-i", start.file_path}}));
    EXPECT_TRUE(start.waited);
    EXPECT_EQ(start.file_bytes, bytes);
    EXPECT_TRUE(start.file_path.starts_with("/proc/" + std::to_string(getpid()) + "/fd/"))
        << start.file_path;
    // The updated launcher is started and this one ends; a restart only
    // follows because the test's exit hook returns.
    EXPECT_EQ(calls_, (std::vector<std::string>{"start updated", "exit", "restart"}));
    expect_folder_removed();
  }

  std::filesystem::path tmp_ = dir_ / "tmp";
  std::optional<std::string> old_tmpdir_;
  // A real Debian package of the announced version, as dpkg-deb makes it.
  const std::string kDeb = test::build_debian_package(dir_ / "deb", "0.2.0");
  test::RecordingInstallerRunner starter_;
};

TEST_F(InstallAppUpdate, RightAfterACheckDownloadsWithoutFetchingTheManifestAgain) {
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb));
  ASSERT_TRUE(check_app_update(pending_, settings_, http_).has_value());

  auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  expect_started_deb(kDeb);
  EXPECT_EQ(requests_for(kManifestPath).size(), 1u);
  const auto downloads = requests_for(kInstallerPath);
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(header(downloads[0], "accept"), "application/octet-stream");
  EXPECT_FALSE(pending().has_value());
}

TEST_F(InstallAppUpdate, WithoutACheckChecksFirst) {
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb));
  auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  expect_started_deb(kDeb);
  EXPECT_EQ(requests_for(kManifestPath).size(), 1u);
}

TEST_F(InstallAppUpdate, NoNewerVersion) {
  serve_manifest({{"version", "0.1.0"}});
  auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "No update available");
  EXPECT_TRUE(requests_for(kInstallerPath).empty());
  EXPECT_TRUE(starter_.starts().empty());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(InstallAppUpdate, FailedCheckGivesItsMessage) {
  server_.route(kManifestPath, {{"status", 500}});
  auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "Could not fetch a valid release JSON from the remote");
}

TEST_F(InstallAppUpdate, ForeignKeyIsRefusedAndTheNextInstallChecksAgain) {
  test::MinisignKeyPair stranger(dir_ / "stranger");
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb, &stranger));
  ASSERT_TRUE(check_app_update(pending_, settings_, http_).has_value());

  auto refused = install();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "The signature was created with a different key than the one provided");
  EXPECT_TRUE(starter_.starts().empty());
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(pending().has_value());  // taken, not put back

  serve_manifest(newer_release(kDeb));
  auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(requests_for(kManifestPath).size(), 2u);
  expect_started_deb(kDeb);
}

TEST_F(InstallAppUpdate, ChangedInstallerFailsVerification) {
  serve_manifest(newer_release(kDeb));
  std::string changed = kDeb;
  changed[100] = 'X';
  serve_installer(changed);
  auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "The signature verification failed");
  EXPECT_TRUE(starter_.starts().empty());
}

TEST_F(InstallAppUpdate, DownloadStatusIsQuotedInBackquotes) {
  serve_manifest(newer_release(kDeb));  // nothing is served at the installer's address
  auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "`Download request failed with status: 404 Not Found`");
}

TEST_F(InstallAppUpdate, ZipIsUnpackedFirst) {
  const auto folder = dir_ / "zip-content";
  std::filesystem::create_directories(folder);
  test::write_file(folder / "wexen-store.deb", kDeb);
  const auto archive = dir_ / "update.zip";
  ASSERT_EQ(test::run_program(
                {"zip", "-q", "-j", archive.string(), (folder / "wexen-store.deb").string()}),
            0);
  const std::string zip = test::read_file(archive);
  serve_installer(zip);
  serve_manifest(newer_release(zip));
  auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  expect_started_deb(kDeb);
}

TEST_F(InstallAppUpdate, ProgramThatCannotStartIsReportedAndTheUpdateStays) {
  starter_.result = fail("No such file or directory (os error 2)");
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb));
  auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "No such file or directory (os error 2)");
  EXPECT_TRUE(calls_.empty());
  ASSERT_EQ(starter_.starts().size(), 1u);
  expect_folder_removed();
  ASSERT_TRUE(pending().has_value());
  EXPECT_EQ(pending()->version, "0.2.0");
}

// pkexec's and dpkg's ends as the player reads them; the launcher keeps
// running and the update stays for the next try, without a new check.
struct FailedRunCase {
  std::string name;
  platform::ProgramEnd end;
  std::string message;
};

void PrintTo(const FailedRunCase& c, std::ostream* out) {
  *out << c.name;
}

class FailedInstallerRun : public InstallAppUpdate,
                           public testing::WithParamInterface<FailedRunCase> {};

TEST_P(FailedInstallerRun, FailsWithItsStatusAndKeepsTheUpdate) {
  starter_.result = GetParam().end;
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb));
  auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), GetParam().message);
  EXPECT_TRUE(calls_.empty());
  expect_folder_removed();
  ASSERT_TRUE(pending().has_value());
  EXPECT_EQ(pending()->version, "0.2.0");

  // The next try runs the installer again from the kept update.
  starter_.result = platform::ProgramEnd{};
  auto retried = install();
  ASSERT_TRUE(retried.has_value()) << retried.error();
  EXPECT_EQ(requests_for(kManifestPath).size(), 1u);
  EXPECT_EQ(starter_.starts().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedInstallerRun,
    testing::Values(
        FailedRunCase{"PromptClosed",
                      {126, 0},
                      "The update was not installed: the permission prompt was closed or "
                      "permission was refused (pkexec exit status 126). Install the update again "
                      "to retry."},
        FailedRunCase{"NotAuthorized",
                      {127, 0},
                      "The update was not installed: the permission to install could not be "
                      "asked for or was not granted (pkexec exit status 127)."},
        FailedRunCase{
            "DpkgFailed", {1, 0}, "The update was not installed: dpkg ended with exit status 1."},
        FailedRunCase{
            "Killed", {0, 9}, "The update was not installed: pkexec was ended by signal 9."}),
    [](const testing::TestParamInfo<FailedRunCase>& info) { return info.param.name; });

// Signed files that are refused before anything runs: the signature covers
// only the bytes, so the file itself must be an installer of the announced
// version.
struct RefusedCase {
  std::string name;
  std::function<std::string(const std::filesystem::path& folder)> installer;
  std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.name;
}

class RefusedSignedFile : public InstallAppUpdate,
                          public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSignedFile, RunsNothing) {
  const std::string installer = GetParam().installer(dir_ / "refused");
  ASSERT_FALSE(installer.empty());
  serve_installer(installer);
  serve_manifest(newer_release(installer));  // announces 0.2.0
  auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), GetParam().message);
  EXPECT_TRUE(starter_.starts().empty());
  EXPECT_TRUE(calls_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSignedFile,
    testing::Values(RefusedCase{"OfAnotherKind",
                                [](const std::filesystem::path&) {
                                  return std::string("#!/bin/sh\necho not an installer\n");
                                },
                                "invalid updater binary format"},
                    RefusedCase{"ArchiveThatIsNoDebianPackage",
                                [](const std::filesystem::path&) {
                                  return "!<arch>\ndebian-binary   2.0\n" + std::string(2000, 'd');
                                },
                                "The update package could not be read (dpkg-deb exit status 2)"},
                    // Windows installers are checked and started on Windows only.
                    RefusedCase{"MsiPackage", [](const std::filesystem::path&) { return kMsi; },
                                "The update is a Windows installer, which this system cannot "
                                "check or install"},
                    RefusedCase{
                        "OlderPackageUnderANewerNumber",
                        [](const std::filesystem::path& folder) {
                          return test::build_debian_package(folder, "0.1.0");
                        },
                        "The update package is version 0.1.0, not the announced 0.2.0; it was not "
                        "installed"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(InstallAppUpdate, UpdatedLauncherThatCannotStartIsReported) {
  start_updated_result_ = fail("No such file or directory (os error 2)");
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb));
  auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(),
            "The update was installed, but the new launcher could not be started: No such file "
            "or directory (os error 2). Close this window and start Wexen Store again.");
  EXPECT_EQ(calls_, std::vector<std::string>{"start updated"});
}

// A program of the player's that rewrites the package while the privilege
// prompt waits changes nothing the installer reads.
TEST_F(InstallAppUpdate, PackageRewrittenDuringThePromptIsNotWhatIsInstalled) {
  std::optional<int> write_error;
  starter_.during_run = [&](const std::string& file) {
    const int fd = open(file.c_str(), O_WRONLY);
    if (fd < 0) {
      write_error = errno;
      return;
    }
    const std::string evil = "EVIL PACKAGE";
    write_error = write(fd, evil.data(), evil.size()) < 0 ? errno : 0;
    close(fd);
  };
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb));
  auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  ASSERT_TRUE(write_error.has_value());
  EXPECT_NE(*write_error, 0) << "the held package could be written";
  expect_started_deb(kDeb);
}

// An installer run that fails while a check finds that the update has been
// withdrawn: the slot keeps that check's "nothing newer", and the next
// install asks the server again instead of installing the withdrawn version.
TEST_F(InstallAppUpdate, WithdrawnUpdateIsNotPutBack) {
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb));
  ASSERT_TRUE(check_app_update(pending_, settings_, http_).has_value());
  starter_.result = platform::ProgramEnd{126, 0};
  starter_.during_run = [&](const std::string&) {
    serve_manifest({{"version", "0.1.0"}});
    auto info = check_app_update(pending_, settings_, http_);
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_FALSE(info->available);
  };
  ASSERT_FALSE(install().has_value());
  EXPECT_FALSE(pending().has_value());

  starter_.during_run = nullptr;
  auto again = install();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "No update available");
  EXPECT_EQ(starter_.starts().size(), 1u);
}

// A second install while the first waits at its prompt is refused at once;
// only one installer ever runs.
TEST_F(InstallAppUpdate, SecondInstallWhileOneRunsIsRefused) {
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb));
  std::atomic<int> runs{0};
  std::atomic<bool> first_running{false};
  std::atomic<bool> second_done{false};
  starter_.during_run = [&](const std::string&) {
    if (runs++ > 0) return;
    first_running = true;
    ASSERT_TRUE(test::wait_until([&] { return second_done.load(); }));
  };
  Status first;
  std::thread installer([&] { first = install(); });
  ASSERT_TRUE(test::wait_until([&] { return first_running.load(); }));
  auto second = install();
  second_done = true;
  installer.join();

  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "The update is already being installed. Wait until it has finished.");
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(starter_.starts().size(), 1u);
}

}  // namespace
}  // namespace wexen::update
