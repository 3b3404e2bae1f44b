#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/net/https_server.h"
#include "support/os_codes.h"
#include "support/temp_dir.h"
#include "support/update/minisign_tool.h"
#include "update/pending_update.h"
#include "update/update_http.h"
#include "update/update_install.h"
#include "update/updater_settings.h"

namespace wexen::update {

// This build's keys in a manifest's `platforms` ("<os>-<arch>" and
// "<os>-<arch>-<package kind>") and a key of another system.
inline std::string own_key() {
  return std::string(test::expected_facts().os) + "-x86_64";
}
inline std::string own_kind_key() {
  return own_key() + "-" + test::expected_facts().package_kind;
}
inline std::string other_key() {
  return own_key() == "windows-x86_64" ? "linux-x86_64" : "windows-x86_64";
}

// The launcher's updater against a real HTTPS update server on loopback,
// reached under the built-in update address, with a throw-away signing key.
class UpdateServerTest : public testing::Test {
 protected:
  static constexpr const char* kManifestPath = "/downloads/store/latest.json";
  static constexpr const char* kInstallerPath = "/downloads/store/wexen-store_0.2.0_amd64.deb";
  static constexpr const char* kInstallerUrl =
      "https://updates.wexen.example/downloads/store/wexen-store_0.2.0_amd64.deb";

  UpdateServerTest() {
    settings_.pubkey = key_.public_key_base64();
    http_.ca_file = server_.ca_file();
    http_.connect_to = server_.connect_to();
  }

  // Serves `body` as the installer at kInstallerPath.
  void serve_installer(const std::string& body) {
    const auto file = server_.folder() / "installer.bin";
    test::write_file(file, body);
    server_.route(kInstallerPath, {{"body_file", file.string()}});
  }

  void serve_manifest(const nlohmann::json& manifest) {
    server_.route(kManifestPath, {{"body", manifest.dump()}});
  }

  // A newer release for this platform, signed by `signer` (default: the
  // key the launcher trusts).
  nlohmann::json newer_release(const std::string& installer,
                               const test::MinisignKeyPair* signer = nullptr) {
    const std::string signature = (signer ? *signer : key_).sign_bytes_base64(installer);
    return {{"version", "0.2.0"},
            {"notes", "Faster installs"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms", {{own_key(), {{"url", kInstallerUrl}, {"signature", signature}}}}}};
  }

  // Requests the server saw for `path`.
  std::vector<nlohmann::json> requests_for(const std::string& path) const {
    std::vector<nlohmann::json> found;
    for (auto& request : server_.requests()) {
      if (request["path"] == path) found.push_back(request);
    }
    return found;
  }

  static std::string header(const nlohmann::json& request, const std::string& name) {
    for (const auto& pair : request["headers"]) {
      std::string key = pair[0];
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (key == name) return pair[1];
    }
    return "";
  }

  void put_pending(const std::string& version) {
    std::lock_guard lock(pending_.mutex);
    FoundUpdate update;
    update.version = version;
    update.url = "https://x/y";
    update.signature = "s";
    pending_.update = update;
  }

  std::optional<FoundUpdate> pending() {
    std::lock_guard lock(pending_.mutex);
    return pending_.update;
  }

  // Exit hooks that note in calls_ each one called ("start updated",
  // "exit", "restart"); starting the updated launcher answers
  // start_updated_result_.
  UpdateExitHooks recording_exit_hooks() {
    return {.start_updated = [this]() -> Status {
              calls_.push_back("start updated");
              return start_updated_result_;
            },
            .exit_for_update = [this] { calls_.push_back("exit"); },
            .restart = [this] { calls_.push_back("restart"); }};
  }

  test::TempDir dir_;
  test::net::HttpsServer server_;
  test::MinisignKeyPair key_{dir_ / "key"};
  PendingUpdateSlot pending_;
  UpdaterSettings settings_ = builtin_updater_settings(Settings{});
  UpdateHttpOptions http_;
  std::vector<std::string> calls_;
  Status start_updated_result_;
};

}  // namespace wexen::update
