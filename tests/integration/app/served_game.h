#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/app/command_world.h"
#include "support/file_contents.h"
#include "support/install/archive_builder.h"
#include "support/net/https_server.h"
#include "support/wait.h"

namespace wexen::test::commands {

// Games as the store serves them: ZIP archives made at test time, served by
// a loopback HTTPS server under the built-in download hosts, installed
// through install_game and followed through install_status as a page would.
class ServedGames {
 public:
  // Makes `files` into /<name>.zip on the server; returns its SHA-256.
  std::string serve_zip(const std::string& name, const std::vector<install::TreeItem>& files) {
    const std::filesystem::path archive = server_.folder() / (name + ".zip");
    install::zip_tree(archive, files);
    server_.route("/" + name + ".zip", {{"body_file", archive.string()}});
    return sha256_hex(read_file(archive));
  }

  // The address of a served file under the store's download host.
  static std::string url(const std::string& name) {
    return "https://cdn.wexen.example/" + name + ".zip";
  }

  // Lets `world` reach this server as a running launcher would reach the
  // real download hosts.
  void connect(CommandWorld& world) const {
    world.app.events = std::make_shared<NullSink>();
    world.app.download.connect_timeout = std::chrono::seconds(5);
    world.app.download.read_timeout = std::chrono::seconds(5);
    world.app.download.ca_file = server_.ca_file();
    world.app.download.connect_to = server_.connect_to();
  }

  net::HttpsServer& server() { return server_; }

 private:
  net::HttpsServer server_;
};

// The game's one install_status record once its job has left the active
// phases (null when it did not within the deadline).
inline nlohmann::ordered_json wait_for_final_phase(CommandWorld& world, const std::string& id) {
  nlohmann::ordered_json last;
  const bool ended = wait_until(
      [&] {
        auto status = world.call("install_status", {{"gameId", id}});
        if (!status || status->size() != 1) return false;
        last = (*status)[0];
        const std::string phase = last["phase"];
        return phase != "downloading" && phase != "verifying" && phase != "extracting";
      },
      std::chrono::seconds(60));
  return ended ? last : nlohmann::ordered_json();
}

}  // namespace wexen::test::commands
