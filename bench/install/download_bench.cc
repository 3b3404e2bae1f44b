// The launcher's game download as a program, so that download.sh can time it
// beside curl: fetches one address into <folder>/tmp/bench.part
// exactly as an install does (same client settings, digest and progress
// throttling). A complete file stays, as curl's does, for the caller to
// remove outside the timing (an install deletes it only once unpacked); a
// failed download's is deleted, as the install job does.
//
//   bench_install_download URL FOLDER CA_FILE HOST:PORT=ADDRESS:PORT
//
// Prints the digest; the exit status is 1 when the download fails.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "install/download_archive.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s URL FOLDER CA_FILE HOST:PORT=ADDRESS:PORT\n", argv[0]);
    return 2;
  }
  auto address = wexen::url::parse(argv[1]);
  if (!address) {
    std::fprintf(stderr, "invalid address\n");
    return 2;
  }
  const wexen::install::InstallRequest request{
      .game_id = *wexen::library::GameId::make("bench"),
      .version = *wexen::library::Version::make("1"),
      .url = *address,
  };

  wexen::install::DownloadOptions options;
  options.ca_file = argv[3];
  const std::string mapping = argv[4];
  const auto equals = mapping.find('=');
  options.connect_to[mapping.substr(0, equals)] = mapping.substr(equals + 1);

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  std::optional<std::filesystem::path> temp_file;
  const auto result = wexen::install::download_archive(
      argv[2], request, cancel, [](std::uint64_t, std::uint64_t) {}, wexen::Settings{}, options,
      temp_file);
  if (!result) {
    if (temp_file) std::filesystem::remove(*temp_file);
    // Nothing sets the cancel flag here: the download can only fail.
    std::fprintf(stderr, "%s\n", result.error().message().c_str());
    return 1;
  }
  std::printf("%s\n", result->sha256.c_str());
  return 0;
}
