// Start-up time and memory of the launcher against a bare WebKitGTK window
// showing the same store page at the same size, each in a fresh end-to-end
// world (network namespace, test CA, Xvfb). Time: from the start of the
// program to the page's load event (the page reports it to the test server,
// which notes the time). Memory: the proportional set size of the program
// and all its web processes once the page has loaded. Needs root.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e/e2e_skip.h"
#include "support/e2e/e2e_world.h"

namespace e2e = wexen::test::e2e;

namespace {

constexpr int kDefaultRounds = 5;

// WEXEN_BENCH_ROUNDS, when set to a positive count; five otherwise.
int rounds() {
  const char* text = std::getenv("WEXEN_BENCH_ROUNDS");
  const int count = text != nullptr ? std::atoi(text) : 0;
  return count > 0 ? count : kDefaultRounds;
}

// The process and everything below it, from the parent links in /proc.
std::vector<int> process_tree(int root) {
  std::map<int, std::vector<int>> children;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const int pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(text.substr(close + 2));
      std::string state;
      int parent = 0;
      rest >> state >> parent;
      children[parent].push_back(pid);
    }
    closedir(proc);
  }
  std::vector<int> tree = {root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (int child : children[tree[i]]) tree.push_back(child);
  }
  return tree;
}

std::string process_name(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Proportional set size, kB, of the processes. With WEXEN_BENCH_VERBOSE set,
// each process's share goes to the standard error stream, so that a change
// can be traced to the process it moved.
long total_pss_kb(const std::vector<int>& pids) {
  const bool verbose = std::getenv("WEXEN_BENCH_VERBOSE") != nullptr;
  long total = 0;
  for (int pid : pids) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    long own = 0;
    for (std::string line; std::getline(rollup, line);) {
      if (line.rfind("Pss:", 0) == 0) own += std::atol(line.c_str() + 4);
    }
    if (verbose && own > 0)
      std::fprintf(stderr, "  %-24s %7ld kB\n", process_name(pid).c_str(), own);
    total += own;
  }
  return total;
}

struct Sample {
  double seconds = 0;
  long pss_kb = 0;
};

// One start of `program` showing the store page; nothing when it failed.
std::optional<Sample> measure(bool launcher) {
  e2e::E2eWorld world;
  world.serve("store.wexen.example", "/library/index.html",
              e2e::store_page("await report('loaded', {at: Date.now()});"));
  const std::string page = "https://store.wexen.example/library/";
  std::vector<std::string> argv = {
      launcher ? e2e::launcher_binary().string()
               : (std::filesystem::path(WEXEN_BINARY_DIR) / "bench/startup/bare_webview").string()};
  if (!launcher) argv.push_back(page);
  const double started =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto process = world.start(argv, world.launcher_env(), world.root() / "program.log");
  if (!world.wait_report("loaded")) return std::nullopt;
  double loaded = 0;
  for (const auto& request : world.requests()) {
    if (request["path"] == "/report/loaded") loaded = request["time"].get<double>();
  }
  // Let the web processes finish settling after the load event.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Sample sample;
  sample.seconds = loaded - started;
  if (std::getenv("WEXEN_BENCH_VERBOSE") != nullptr) {
    std::fprintf(stderr, "%s: %.3f s\n", launcher ? "launcher" : "bare", sample.seconds);
  }
  sample.pss_kb = total_pss_kb(process_tree(process->pid()));
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  if (const std::string reason = e2e::e2e_unavailable_reason(); !reason.empty()) {
    std::fprintf(stderr, "startup benchmark: %s\n", reason.c_str());
    return 1;
  }
  std::vector<double> times[2], memory[2];
  // Alternating rounds, so that a busy moment of the machine hits both.
  const int count = rounds();
  for (int round = 0; round < count; ++round) {
    for (int launcher = 0; launcher < 2; ++launcher) {
      const auto sample = measure(launcher == 1);
      if (!sample) {
        std::fprintf(stderr, "startup benchmark: the %s did not load the page\n",
                     launcher ? "launcher" : "bare window");
        return 1;
      }
      times[launcher].push_back(sample->seconds);
      memory[launcher].push_back(static_cast<double>(sample->pss_kb));
    }
  }
  const double bare_time = median(times[0]), launcher_time = median(times[1]);
  const double bare_pss = median(memory[0]), launcher_pss = median(memory[1]);
  std::printf("launcher: %.3f s to load, %.0f kB PSS (median of %d)\n", launcher_time, launcher_pss,
              count);
  std::printf("bare:     %.3f s to load, %.0f kB PSS (median of %d)\n", bare_time, bare_pss, count);
  std::printf("startup: launcher/bare time ratio %.2f\n", launcher_time / bare_time);
  std::printf("memory: launcher/bare PSS ratio %.2f\n", launcher_pss / bare_pss);
  return 0;
}
