#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/event_sink.h"
#include "update/installer_runner.h"

namespace wexen::test {

// Keeps every event with the time it arrived; safe across threads.
class RecordingEventSink : public EventSink {
 public:
  struct Event {
    std::string name;
    std::string payload;
    std::chrono::steady_clock::time_point at;
  };

  void emit(std::string_view event, const std::string& payload_json) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload_json, std::chrono::steady_clock::now()});
  }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// Keeps the commands it is asked to run or start, with the bytes of the
// installer file at that moment, and answers with `result` (run) or
// `start_result` (start). Safe across threads.
class RecordingInstallerRunner : public update::InstallerRunner {
 public:
  struct Start {
    update::InstallerCommand command;
    std::string file_path;  // the argument that names an existing file
    std::string file_bytes;
    unsigned folder_mode = 0;  // permission bits of the file's folder
    bool waited = false;       // run (true) or start (false)
  };

  Result<platform::ProgramEnd> run(const update::InstallerCommand& command) override;
  Status start(const update::InstallerCommand& command, const update::HeldFile& package) override;

  std::vector<Start> starts() const;

  // Called with the installer file's path before its bytes are read, as a
  // program of the player's that interferes while the installer runs.
  std::function<void(const std::string& file_path)> during_run;
  Result<platform::ProgramEnd> result = platform::ProgramEnd{};
  Status start_result;

 private:
  void record(const update::InstallerCommand& command, bool waited);

  mutable std::mutex mutex_;
  std::vector<Start> starts_;
};

}  // namespace wexen::test
