#include "install/download_archive.h"

#include <algorithm>
#include <system_error>

#include "install/disk_space.h"
#include "install/download_host.h"
#include "install/hashing_file_writer.h"
#include "library/game_paths.h"
#include "net/http_client.h"
#include "net/http_status.h"
#include "platform/os_error.h"

namespace wexen::install {
namespace {

using Clock = std::chrono::steady_clock;

// Large pieces from libcurl mean fewer callbacks per gigabyte.
constexpr std::size_t kReceiveBufferBytes = 512 * 1024;

net::ClientOptions download_client_options(const Settings& settings,
                                           const DownloadOptions& options) {
  net::ClientOptions o;
  o.user_agent = download_user_agent();
  o.connect_timeout = options.connect_timeout;
  o.read_timeout = options.read_timeout;
  o.redirect_policy = [settings](const url::Url& target,
                                 std::span<const url::Url> requested) -> Status {
    return install::redirect_decision(target, requested.size(), settings);
  };
  o.receive_buffer_bytes = kReceiveBufferBytes;
  o.ca_file = options.ca_file;
  o.connect_to = options.connect_to;
  return o;
}

// The download's own state while the body flows.
struct BodyState {
  std::unique_ptr<HashingFileWriter> file;  // computes the digest as it writes
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  Clock::time_point last_event;
  // The first failure or cancel seen by a handler; it ends the download.
  std::optional<Stop> failure;
};

}  // namespace

Cancellable<DownloadedArchive> download_archive(
    const std::filesystem::path& data_dir, const InstallRequest& request, const CancelFlag& cancel,
    const DownloadProgress& progress, const Settings& settings, const DownloadOptions& options,
    std::optional<std::filesystem::path>& temp_file) {
  // The temporary folder.
  const std::filesystem::path part = library::partial_download(data_dir, request.game_id);
  std::error_code error;
  std::filesystem::create_directories(part.parent_path(), error);
  if (error) return fail(platform::os_error_text(error));

  // The game's one temporary file: "<game id>.part". One job per game at
  // a time, so no other job shares it. From here on the job deletes it when
  // it ends, whatever the outcome. A file of the same name left by a
  // launcher that was killed mid-download goes now, so that its space is
  // free before the disk check and nothing of it outlives this job.
  temp_file = part;
  std::filesystem::remove(part, error);
  if (error) return fail(platform::os_error_text(error));

  // One client for this download. The flag is also watched while nothing
  // arrives, so that a cancellation takes effect at once whatever the server
  // does.
  BodyState state;
  net::ClientOptions client_options = download_client_options(settings, options);
  if (cancel) {
    client_options.should_stop = [&] {
      if (!cancel->load()) return false;
      state.failure = Stop::cancel();
      return true;
    };
  }
  WEXEN_TRY(client, net::HttpClient::create(std::move(client_options)));

  net::BodyHandlers handlers;
  handlers.on_head = [&](const net::ResponseHead& head) {
    // Only a success status has the archive.
    if (head.status < 200 || head.status > 299) {
      state.failure = "Download failed: the server answered " + net::status_text(head.status);
      return false;
    }
    // The expected size: the exact length, else the announced size.
    state.total = head.exact_length.value_or(request.size.value_or(0));
    progress(0, state.total);
    // A declared length that cannot fit fails now rather than when the disk
    // is full.
    if (head.exact_length) {
      if (auto space = check_disk_space(data_dir / "tmp", *head.exact_length, "download"); !space) {
        state.failure = std::move(space.error());
        return false;
      }
    }
    // The file, replacing anything of its name, with its SHA-256 context.
    auto file = HashingFileWriter::create(part);
    if (!file) {
      state.failure = file.error();
      return false;
    }
    state.file = std::move(*file);
    state.received = 0;
    state.last_event = Clock::now();
    return true;
  };
  handlers.on_piece = [&](const net::BodyPiece& piece) {
    // Cancellation first, so that it wins over an error arriving with it.
    if (cancel && cancel->load()) {
      state.failure = Stop::cancel();
      return false;
    }
    // A broken transfer ends the download.
    if (!piece) {
      state.failure = "Download interrupted: " + piece.error();
      return false;
    }
    // Written and fed to the digest.
    if (auto written = state.file->write(*piece); !written) {
      state.failure = written.error();
      return false;
    }
    state.received += piece->size();
    // Progress, throttled. The block being filled goes to the file first, so the
    // count the page sees is on disk; the interval runs from the event.
    if (Clock::now() - state.last_event >= kProgressInterval) {
      if (auto flushed = state.file->flush(); !flushed) {
        state.failure = flushed.error();
        return false;
      }
      state.last_event = Clock::now();
      progress(state.received, state.total);
    }
    return true;
  };

  // The request; no response head means "Download failed".
  if (auto sent = client->get(request.url, {}, handlers); !sent) {
    if (state.failure) return std::unexpected(std::move(*state.failure));
    return fail("Download failed: " + sent.error());
  }
  if (state.failure) return std::unexpected(std::move(*state.failure));
  if (!state.file) return fail("Download failed: the server sent no response");

  // The end of the body: the file complete and closed.
  WEXEN_TRY(digest, state.file->finish());
  state.file.reset();
  state.total = std::max(state.total, state.received);
  progress(state.received, state.total);

  return DownloadedArchive{.file = part, .sha256 = std::move(*digest)};
}

}  // namespace wexen::install
