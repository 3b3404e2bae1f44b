// A whole install as a page asks for it, so that whole.sh can time it beside
// the chain of tools a player would run: install_game through the command
// table (argument checks, job registry, download over HTTPS with SHA-256,
// digest check, extraction into place, library.json saved), followed by its
// progress events until the job ends.
//
//   bench_install_whole DATA_DIR URL SHA256 CA_FILE HOST:PORT=ADDRESS:PORT
//
// Prints the process's peak resident memory ("peak-rss-mib N"); the exit
// status is 1 when the install fails or the game is missing from library.json.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "app/load_library.h"
#include "base/event_sink.h"

namespace {

constexpr const char* kGameId = "bench-game";

// Waits for the job's final phase, as a page following "install-progress".
// With WEXEN_BENCH_VERBOSE set, each change of phase goes to the standard
// error stream with the time since the start, to show where the time goes.
class FinalPhase : public wexen::EventSink {
 public:
  void emit(std::string_view event, const std::string& payload_json) override {
    if (event != "install-progress") return;
    const auto progress = nlohmann::json::parse(payload_json);
    const std::string phase = progress.value("phase", "");
    const std::lock_guard lock(mutex_);
    if (verbose_ && phase != last_phase_) {
      const std::chrono::duration<double> since = Clock::now() - start_;
      std::cerr << "  " << since.count() << " s: " << phase << "\n";
      last_phase_ = phase;
    }
    if (phase != "done" && phase != "error" && phase != "cancelled") return;
    outcome_ = progress;
    ended_.notify_all();
  }

  nlohmann::json wait() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return outcome_.has_value(); });
    return *outcome_;
  }

 private:
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start_ = Clock::now();
  const bool verbose_ = std::getenv("WEXEN_BENCH_VERBOSE") != nullptr;
  std::string last_phase_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::optional<nlohmann::json> outcome_;
};

// The process's peak resident set, in MiB, as the kernel counts it.
long peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  }
  return -1;
}

bool recorded_in_library(const std::filesystem::path& data_dir) {
  std::ifstream file(data_dir / "library.json");
  std::stringstream text;
  text << file.rdbuf();
  const auto library = nlohmann::json::parse(text.str(), nullptr, false);
  return !library.is_discarded() && library.contains("games") && library["games"].contains(kGameId);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: bench_install_whole DATA_DIR URL SHA256 CA_FILE "
                 "HOST:PORT=ADDRESS:PORT\n";
    return 2;
  }
  const std::filesystem::path data_dir = argv[1];
  auto shared = wexen::app::load_library_at(data_dir);
  if (!shared) {
    std::cerr << shared.error() << "\n";
    return 1;
  }
  auto events = std::make_shared<FinalPhase>();
  wexen::app::AppServices app;
  app.shared = *shared;
  app.events = events;
  app.settings = wexen::builtin_settings();
  app.download.ca_file = argv[4];
  const std::string mapping = argv[5];
  const auto equals = mapping.find('=');
  app.download.connect_to[mapping.substr(0, equals)] = mapping.substr(equals + 1);

  const nlohmann::json args = {{"gameId", kGameId}, {"slug", kGameId}, {"title", "Bench Game"},
                               {"version", "1.0"},  {"url", argv[2]},  {"sha256", argv[3]}};
  if (auto started = wexen::app::call_command(app, "install_game", args); !started) {
    std::cerr << "install_game: " << started.error() << "\n";
    return 1;
  }
  const nlohmann::json outcome = events->wait();
  if (outcome["phase"] != "done") {
    std::cerr << "install ended " << outcome.dump() << "\n";
    return 1;
  }
  if (!recorded_in_library(data_dir)) {
    std::cerr << "the game is not in library.json\n";
    return 1;
  }
  std::cout << "peak-rss-mib " << peak_rss_mib() << "\n";
  return 0;
}
