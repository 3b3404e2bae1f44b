#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/settings.h"
#include "install/install_job.h"
#include "install/install_request.h"
#include "install/stop.h"

namespace wexen::install {

// How downloads reach their servers. Production uses the defaults; tests
// shorten the timeouts, trust their own CA and send the download hosts to a
// loopback server.
struct DownloadOptions {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(20);
  // Any single wait for data; restarts with every piece. No total limit.
  std::chrono::milliseconds read_timeout = std::chrono::seconds(60);
  std::filesystem::path ca_file;                  // empty: the system's trust store
  std::map<std::string, std::string> connect_to;  // "host:443" -> "127.0.0.1:port"
};

// Least time between two progress events while data flows.
inline constexpr std::chrono::milliseconds kProgressInterval{150};

struct DownloadedArchive {
  std::filesystem::path file;  // complete and closed
  std::string sha256;          // 64 lowercase hexadecimal digits
};

// Sets the job's counters (phase stays downloading): bytes written so far
// and the expected size (0 = unknown).
using DownloadProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;

// Fetches the request's archive into its temporary file, computing its
// SHA-256 on the way and reporting progress: once when the response arrives,
// then at most every kProgressInterval while data flows, and once at the end.
// Fails with a message for the player (a declared length larger than the
// free space fails before the file is made), or ends with a cancel once the
// flag is set: it is looked at with every piece and at least every 100 ms
// while the server sends nothing. The archive goes into the game's one
// temporary file, data folder / "tmp" / "<game id>.part", made afresh when
// the response arrives; a file of that name left by an earlier download is
// removed first. `temp_file` is set once that name is known, before anything
// is fetched: from then on the caller deletes it when the job ends, whatever
// the outcome.
Cancellable<DownloadedArchive> download_archive(
    const std::filesystem::path& data_dir, const InstallRequest& request, const CancelFlag& cancel,
    const DownloadProgress& progress, const Settings& settings, const DownloadOptions& options,
    std::optional<std::filesystem::path>& temp_file);

}  // namespace wexen::install
