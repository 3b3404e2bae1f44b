#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "package_fixture.h"
#include "support/net/https_server.h"
#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"
#include "support/wait.h"
#include "system_bus.h"
#include "update/installer_runner.h"
#include "update/pending_update.h"
#include "update/update_install.h"
#include "update/updater_settings.h"

namespace wexen::update {
namespace {

namespace fs = std::filesystem;
namespace package = test::package;

constexpr const char* kManifestPath = "/downloads/store/latest.json";
constexpr const char* kPackagePath = "/downloads/store/wexen-store_0.2.0_amd64.deb";
constexpr const char* kNewVersion = "0.2.0";

// Runs the launcher's own installer runner with the account of `nobody`
// (setpriv changes the account and then becomes pkexec, so pkexec stays the
// launcher's child): an account that polkit must ask for a password, with
// no agent to ask it.
class AsNobody final : public InstallerRunner {
 public:
  explicit AsNobody(ChildInstallerRunner& runner) : runner_(runner) {}
  Result<platform::ProgramEnd> run(const InstallerCommand& command) override {
    InstallerCommand changed{"setpriv",
                             {"--reuid=65534", "--regid=65534", "--clear-groups", command.program}};
    changed.arguments.insert(changed.arguments.end(), command.arguments.begin(),
                             command.arguments.end());
    return runner_.run(changed);
  }

 private:
  ChildInstallerRunner& runner_;
};

// The launcher's update of itself on Linux, as a player meets it: the
// package that CPack built from this tree, relabelled as the next version,
// signed with a throw-away key and served by an HTTPS update server on
// loopback, installed through the real pkexec, polkitd and dpkg into this
// machine, and removed again afterwards.
class PackageSelfUpdate : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(package::built_package()))
        << package::built_package() << " was not built";
    if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
    if (!lock_.held()) GTEST_SKIP() << "the machine-wide lock of this test was not free";
    const std::string status = package::package_status();
    if (!status.empty() && !status.starts_with("unknown ok not-installed")) {
      GTEST_SKIP() << "wexen-store is already on this machine (" << status
                   << "); the test leaves it alone rather than replace it";
    }
    bus_ = std::make_unique<package::SystemBus>(dir_.path());
    if (!bus_->unavailable_reason().empty()) GTEST_SKIP() << bus_->unavailable_reason();

    next_package_ = relabelled_package(kNewVersion);
    ASSERT_FALSE(next_package_.empty());
    settings_.pubkey = key_.public_key_base64();
    http_.ca_file = server_.ca_file();
    http_.connect_to = server_.connect_to();
    serve_release(next_package_);
  }

  void TearDown() override {
    if (!package::package_status().starts_with("install ok")) return;
    package::dpkg({"dpkg", "--remove", package::kPackage});
    package::dpkg({"dpkg", "--purge", package::kPackage});
  }

  // The built package with another control Version, rebuilt by dpkg-deb.
  std::string relabelled_package(const std::string& version) {
    const fs::path tree = dir_ / "tree";
    const fs::path out = dir_ / ("wexen-store_" + version + ".deb");
    if (package::run({"dpkg-deb", "-R", package::built_package().string(), tree.string()})
            .exit_code != 0) {
      return "";
    }
    std::string control = test::read_file(tree / "DEBIAN/control");
    const std::string old_line = "Version: " + std::string(kAppVersion) + "\n";
    const auto at = control.find(old_line);
    if (at == std::string::npos) return "";
    control.replace(at, old_line.size(), "Version: " + version + "\n");
    test::write_file(tree / "DEBIAN/control", control);
    if (package::run({"dpkg-deb", "--root-owner-group", "-b", tree.string(), out.string()})
            .exit_code != 0) {
      return "";
    }
    return test::read_file(out);
  }

  void serve_release(const std::string& body) {
    const fs::path file = server_.folder() / "release.deb";
    test::write_file(file, body);
    server_.route(kPackagePath, {{"body_file", file.string()}});
    const nlohmann::json manifest = {
        {"version", kNewVersion},
        {"notes", "A newer launcher"},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64-deb",
           {{"url", std::string("https://updates.wexen.example") + kPackagePath},
            {"signature", key_.sign_bytes_base64(body)}}}}}};
    server_.route(kManifestPath, {{"body", manifest.dump()}});
  }

  Status install(InstallerRunner& runner) {
    return install_app_update(pending_, settings_, http_, runner,
                              {.start_updated = [this]() -> Status {
                                 calls_.push_back("start updated");
                                 return {};
                               },
                               .exit_for_update = [this] { calls_.push_back("exit"); },
                               .restart = [] {}});
  }

  bool pending() {
    std::lock_guard lock(pending_.mutex);
    return pending_.update.has_value();
  }

  package::MachineLock lock_;
  test::TempDir dir_;
  std::unique_ptr<package::SystemBus> bus_;
  std::string next_package_;
  test::net::HttpsServer server_;
  test::MinisignKeyPair key_{dir_ / "key"};
  PendingUpdateSlot pending_;
  UpdaterSettings settings_ = builtin_updater_settings(Settings{});
  UpdateHttpOptions http_;
  // dpkg and its helpers live in the sbin folders.
  ChildInstallerRunner runner_{std::string(package::kSystemPath)};
  std::vector<std::string> calls_;
};

// Root asking pkexec is authorized without a prompt: the package goes in,
// the updated launcher is started and this one ends.
TEST_F(PackageSelfUpdate, InstallsThroughTheRealPkexecAndStartsTheUpdatedLauncher) {
  auto installed = install(runner_);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(package::package_status(), std::string("install ok installed ") + kNewVersion);
  EXPECT_TRUE(fs::exists("/usr/bin/wexen-store"));
  EXPECT_EQ(calls_, (std::vector<std::string>{"start updated", "exit"}));
}

// An account that polkit must ask, with no agent to ask it: pkexec ends
// with 127, nothing is installed, the launcher stays and so does the update.
TEST_F(PackageSelfUpdate, RefusedPermissionLeavesTheMachineAndTheUpdateAsTheyWere) {
  AsNobody nobody(runner_);
  auto installed = install(nobody);
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(),
            "The update was not installed: the permission to install could not be asked for or "
            "was not granted (pkexec exit status 127).");
  const std::string status = package::package_status();
  EXPECT_TRUE(status.empty() || status.starts_with("unknown ok not-installed")) << status;
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(pending());
}

}  // namespace
}  // namespace wexen::update
