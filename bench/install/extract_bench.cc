// Unpacks one archive the way an install does (no digest to check) and
// prints the peak resident memory of the process, for bench/install/run.sh.
//
//   bench_install_extract <archive> <data folder> [workers [fast|zlib]]
//
// The last argument picks the inflate path (fast, the default, or libzip's
// zlib alone), to compare the two on the same archive.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "install/verify_extract.h"
#include "url/url.h"

namespace {

// The process's peak resident set, in MiB, as the kernel counts it.
long peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_install_extract <archive> <data folder> [workers [fast|zlib]]\n";
    return 2;
  }
  const wexen::install::InstallRequest request{
      .game_id = *wexen::library::GameId::make("bench-game"),
      .slug = "bench-game",
      .title = "Bench Game",
      .version = *wexen::library::Version::make("1.0.0"),
      .url = *wexen::url::parse("https://cdn.wexen.example/bench.zip"),
  };
  const auto cancel = std::make_shared<std::atomic<bool>>(false);
  const wexen::install::ProgressReporter ignore = [](wexen::install::InstallPhase, std::uint64_t,
                                                     std::uint64_t) {};
  const unsigned workers = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0;
  const auto inflate = argc > 4 && std::string(argv[4]) == "zlib"
                           ? wexen::install::InflatePath::zlib
                           : wexen::install::InflatePath::fast;
  const auto result = wexen::install::verify_and_extract(
      argv[2], request, argv[1], "", cancel, ignore, {.workers = workers, .inflate = inflate});
  if (!result) {
    std::cerr << "extraction failed: " << result.error() << "\n";
    return 1;
  }
  std::cout << "peak-rss-mib " << peak_rss_mib() << "\n";
  return 0;
}
