#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "app/load_library.h"
#include "base/event_sink.h"
#include "base/result.h"
#include "platform/opener.h"

namespace wexen::test::commands {

// An opener that records what it was asked to show instead of starting a
// file manager, and fails with `error` when one is set.
class RecordingOpener : public platform::Opener {
 public:
  Status open_url(const std::string& url) override;
  Status reveal(const std::filesystem::path& path) override;

  std::vector<std::filesystem::path> revealed() const;
  void fail_with(std::string error);

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> revealed_;
  std::optional<std::string> error_;
};

// Keeps nothing: for tests that follow installs through install_status.
class NullSink : public EventSink {
 public:
  void emit(std::string_view, const std::string&) override {}
};

// One record of library.json as the launcher writes it, for game `id` of
// version "1.0" in `data_dir`, starting `launch`.
nlohmann::ordered_json library_record(const std::filesystem::path& data_dir, const std::string& id,
                                      const std::string& launch);

// A launcher's data folder as the commands see it: library.json written by
// the test (as a player's edit would leave it), loaded with load_library_at,
// and the services of a running launcher around it (a recording opener, no
// events).
class CommandWorld {
 public:
  explicit CommandWorld(std::filesystem::path data_dir);

  // Writes library.json with these records under their game ids, then loads
  // the data folder as the launcher does at start-up.
  void load(const std::vector<nlohmann::ordered_json>& records = {});

  // The command's answer: the result as JSON, or the message.
  Result<nlohmann::ordered_json> call(std::string_view command,
                                      const nlohmann::json& args = nlohmann::json::object());

  // library.json as it is on disk now.
  nlohmann::ordered_json library_file() const;

  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::filesystem::path install_dir(const std::string& id) const;

  wexen::app::AppServices app;
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();

 private:
  std::filesystem::path data_dir_;
};

// Header only: the helpers call into the launcher's libraries, which each
// test links itself.

inline Status RecordingOpener::open_url(const std::string&) {
  return fail("not expected in these tests");
}

inline Status RecordingOpener::reveal(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  revealed_.push_back(path);
  if (error_) return fail(*error_);
  return {};
}

inline std::vector<std::filesystem::path> RecordingOpener::revealed() const {
  std::lock_guard lock(mutex_);
  return revealed_;
}

inline void RecordingOpener::fail_with(std::string error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

inline nlohmann::ordered_json library_record(const std::filesystem::path& data_dir,
                                             const std::string& id, const std::string& launch) {
  return {{"gameId", id},
          {"slug", id},
          {"title", "Title of " + id},
          {"version", "1.0"},
          {"installDir", (data_dir / "games" / id / "1.0").string()},
          {"launch", launch},
          {"sizeOnDisk", 10},
          {"installedAt", 1700000000},
          {"lastPlayed", nullptr}};
}

inline CommandWorld::CommandWorld(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {
  app.opener = opener;
}

inline void CommandWorld::load(const std::vector<nlohmann::ordered_json>& records) {
  nlohmann::ordered_json games = nlohmann::ordered_json::object();
  for (const auto& record : records) games[record["gameId"].get<std::string>()] = record;
  std::filesystem::create_directories(data_dir_);
  std::ofstream(data_dir_ / "library.json") << nlohmann::ordered_json{{"games", games}}.dump(2);
  auto shared = wexen::app::load_library_at(data_dir_);
  if (!shared) throw std::runtime_error("load_library_at: " + shared.error());
  app.shared = *shared;
}

inline Result<nlohmann::ordered_json> CommandWorld::call(std::string_view command,
                                                         const nlohmann::json& args) {
  auto answer = wexen::app::call_command(app, command, args);
  if (!answer) return fail(answer.error());
  return nlohmann::ordered_json::parse(*answer);
}

inline nlohmann::ordered_json CommandWorld::library_file() const {
  std::ifstream in(data_dir_ / "library.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::ordered_json::parse(text.str());
}

inline std::filesystem::path CommandWorld::install_dir(const std::string& id) const {
  return data_dir_ / "games" / id / "1.0";
}

}  // namespace wexen::test::commands
