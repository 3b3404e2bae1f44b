#include "update/update_install.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>

#include "platform/folders.h"
#include "support/update/debian_package.h"
#include "support/update/recording_doubles.h"
#include "update/update_check.h"
#include "update_fixture.h"

namespace wexen::update {
namespace {

const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "msi";

class InstallAppUpdate : public UpdateServerTest {
 protected:
  Status install() {
    return install_app_update(pending_, settings_, http_, starter_,
                              {.start_updated = [this]() -> Status {
                                 calls_.push_back("start updated");
                                 return start_updated_result_;
                               },
                               .exit_for_update = [this] { calls_.push_back("exit"); },
                               .restart = [this] { calls_.push_back("restart"); }});
  }

  // The installer's private folder is gone once the install has ended.
  void expect_folder_removed() {
    ASSERT_FALSE(starter_.starts.empty());
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::path(starter_.starts.back().file_path).parent_path()));
  }

  void expect_started_deb(const std::string& bytes) {
    ASSERT_EQ(starter_.starts.size(), 1u);
    const auto& start = starter_.starts[0];
    ASSERT_FALSE(start.file_path.empty()) << "no installer file was handed over";
    EXPECT_EQ(start.command, (InstallerCommand{"pkexec", {"dpkg", "-i", start.file_path}}));
    EXPECT_EQ(start.file_bytes, bytes);
    const std::filesystem::path folder = std::filesystem::path(start.file_path).parent_path();
    EXPECT_EQ(folder.parent_path(), platform::temp_dir());
    EXPECT_EQ(start.folder_mode, 0700u);
    // The updated launcher is started and this one ends; a restart only
    // follows because the test's exit hook returns.
    EXPECT_EQ(calls_, (std::vector<std::string>{"start updated", "exit", "restart"}));
    expect_folder_removed();
  }

  // A real Debian package of the announced version, as dpkg-deb makes it.
  const std::string kDeb = test::build_debian_package(dir_ / "deb", "0.2.0");
  test::RecordingInstallerRunner starter_;
  std::vector<std::string> calls_;
  Status start_updated_result_;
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
  EXPECT_TRUE(starter_.starts.empty());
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
  EXPECT_TRUE(starter_.starts.empty());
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
  EXPECT_TRUE(starter_.starts.empty());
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

TEST_F(InstallAppUpdate, MsiIsHandedToMsiexecInPassiveMode) {
  const char* old_root = std::getenv("SYSTEMROOT");
  const std::optional<std::string> saved =
      old_root ? std::optional(std::string(old_root)) : std::nullopt;
  setenv("SYSTEMROOT", "C:\\Windows", 1);
  serve_installer(kMsi);
  serve_manifest(newer_release(kMsi));
  auto installed = install();
  saved ? setenv("SYSTEMROOT", saved->c_str(), 1) : unsetenv("SYSTEMROOT");

  ASSERT_TRUE(installed.has_value()) << installed.error();
  ASSERT_EQ(starter_.starts.size(), 1u);
  const auto& start = starter_.starts[0];
  EXPECT_EQ(start.command,
            (InstallerCommand{"C:\\Windows\\System32\\msiexec.exe",
                              {"/i", start.file_path, "/passive", "/promptrestart"}}));
  EXPECT_TRUE(start.file_path.ends_with(".msi"));
  EXPECT_EQ(start.file_bytes, kMsi);
}

TEST_F(InstallAppUpdate, ProgramThatCannotStartIsReportedAndTheUpdateStays) {
  starter_.result = fail("No such file or directory (os error 2)");
  serve_installer(kDeb);
  serve_manifest(newer_release(kDeb));
  auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "No such file or directory (os error 2)");
  EXPECT_TRUE(calls_.empty());
  ASSERT_EQ(starter_.starts.size(), 1u);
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
  EXPECT_EQ(starter_.starts.size(), 2u);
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
  EXPECT_TRUE(starter_.starts.empty());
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

}  // namespace
}  // namespace wexen::update
