#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "package_fixture.h"
#include "support/net/https_server.h"
#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"
#include "support/wait.h"
#include "update/installer_package.h"
#include "update/installer_runner.h"
#include "update/pending_update.h"
#include "update/update_install.h"
#include "update/updater_settings.h"

namespace wexen::update {
namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestPath = "/downloads/store/latest.json";
constexpr const char* kPackagePath = "/downloads/store/wexen-store_0.2.0_amd64.deb";

// The launcher's update of itself on Linux, fed the real package that
// CPack built from this tree, signed with a throw-away key and served by an
// HTTPS update server on loopback. The system's privilege prompt is a
// stand-in first on the search path: it records its arguments and copies
// the file it was given, which is all a real pkexec would pass on to dpkg.
class PackageSelfUpdate : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(test::package::built_package()))
        << test::package::built_package() << " was not built";
    package_ = test::read_file(test::package::built_package());

    fs::create_directories(bin_);
    test::write_file(bin_ / "pkexec",
                     "#!/bin/sh\n"
                     "cp \"$3\" '" +
                         (dir_ / "handed-over.deb").string() +
                         "'\n"
                         "printf '%s\\n' \"$@\" > '" +
                         record_.string() +
                         ".tmp'\n"
                         "mv '" +
                         record_.string() + ".tmp' '" + record_.string() + "'\n");
    chmod((bin_ / "pkexec").c_str(), 0755);
    const char* path = std::getenv("PATH");
    search_path_ = bin_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");

    settings_.pubkey = key_.public_key_base64();
    http_.ca_file = server_.ca_file();
    http_.connect_to = server_.connect_to();
  }

  ~PackageSelfUpdate() override {
    // The launcher leaves the installer's private folder to the installer.
    if (!handed_file_.empty()) {
      std::error_code ignored;
      fs::remove_all(fs::path(handed_file_).parent_path(), ignored);
    }
  }

  // The update server's answer for this platform: a newer release whose
  // file is `body`, with `signature` (base64 of a minisign signature file).
  void serve_release(const std::string& body, const std::string& signature) {
    const fs::path file = server_.folder() / "release.deb";
    test::write_file(file, body);
    server_.route(kPackagePath, {{"body_file", file.string()}});
    const nlohmann::json manifest = {
        {"version", "0.2.0"},
        {"notes", "A newer launcher"},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64-deb",
           {{"url", std::string("https://updates.wexen.example") + kPackagePath},
            {"signature", signature}}}}}};
    server_.route(kManifestPath, {{"body", manifest.dump()}});
  }

  Status install() {
    ChildInstallerRunner starter(search_path_);
    return install_app_update(pending_, settings_, http_, starter,
                              {.start_updated = {}, .exit_for_update = [this] { exits_ += 1; }, .restart = [] {}});
  }

  // The stand-in's arguments, one a line, once it has run.
  std::vector<std::string> handed_arguments() {
    if (!test::wait_until([&] { return fs::exists(record_); })) return {};
    std::vector<std::string> arguments;
    std::istringstream lines(test::read_file(record_));
    for (std::string line; std::getline(lines, line);) arguments.push_back(line);
    if (arguments.size() == 3) handed_file_ = arguments[2];
    return arguments;
  }

  test::TempDir dir_;
  fs::path bin_ = dir_ / "bin";
  fs::path record_ = dir_ / "pkexec-arguments.txt";
  std::string search_path_;
  std::string package_;
  test::net::HttpsServer server_;
  test::MinisignKeyPair key_{dir_ / "key"};
  PendingUpdateSlot pending_;
  UpdaterSettings settings_ = builtin_updater_settings(Settings{});
  UpdateHttpOptions http_;
  std::string handed_file_;
  int exits_ = 0;
};

TEST_F(PackageSelfUpdate, HandsExactlyTheSignedPackageToDpkgThroughThePrivilegePrompt) {
  // An ar archive: the kind the updater starts through dpkg.
  ASSERT_TRUE(package_.starts_with("!<arch>\n"));
  serve_release(package_, key_.sign_bytes_base64(package_));

  auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  const auto arguments = handed_arguments();
  ASSERT_EQ(arguments.size(), 3u) << "pkexec was not started with dpkg -i <file>";
  EXPECT_EQ(arguments[0], "dpkg");
  EXPECT_EQ(arguments[1], "-i");
  EXPECT_EQ(fs::path(arguments[2]).filename(), installer_file_name(InstallerKind::deb));
  EXPECT_TRUE(test::read_file(dir_ / "handed-over.deb") == package_)
      << "the file handed to dpkg differs from the package";
  EXPECT_EQ(exits_, 1);
}

}  // namespace
}  // namespace wexen::update
