#include "install/verify_extract.h"

#include <array>
#include <fstream>
#include <string>

#include "install/download_file_name.h"
#include "install/launch_choice.h"
#include "library/game_paths.h"
#include "platform/clock.h"
#include "platform/create_folders.h"
#include "platform/file_tree.h"
#include "platform/make_executable.h"
#include "platform/os_error.h"
#include "platform/path_text.h"
#include "text/utf8.h"

namespace wexen::install {
namespace {

namespace fs = std::filesystem;

std::string expected_digest(const std::optional<std::string>& sha256) {
  if (!sha256) return {};
  std::string digest = text::trim_unicode_space(*sha256);
  for (char& c : digest) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return digest;
}

// A ZIP archive starts with a local file header; anything else (including
// an empty archive, which holds only its end record) is stored as it is.
bool starts_like_zip(const fs::path& download) {
  std::ifstream file(download, std::ios::binary);
  std::array<char, 4> head{};
  if (!file.read(head.data(), head.size())) return false;
  return head == std::array<char, 4>{'P', 'K', '\x03', '\x04'};
}

// A download that is not an archive is the game's program itself, so it is
// stored ready to start, as a program unpacked from an archive would be.
Status store_download(const fs::path& download, const fs::path& staging, const url::Url& url) {
  const fs::path program = staging / download_file_name(url);
  std::error_code error;
  fs::copy_file(download, program, error);
  if (error) return fail(platform::os_error_text(error));
  return platform::make_executable(program);
}

// Replaces the install folder with the staging folder.
Status move_into_place(const fs::path& staging, const fs::path& install_dir) {
  if (auto removed = platform::remove_tree(install_dir); !removed) return removed;
  std::error_code error;
  fs::rename(staging, install_dir, error);
  if (error) return fail(platform::os_error_text(error));
  return {};
}

// Fills the staging folder and chooses the launch path; the caller removes
// the staging folder when this fails.
Cancellable<std::string> unpack(const fs::path& staging, const InstallRequest& request,
                                const fs::path& download, const CancelFlag& cancel,
                                const ProgressReporter& report, const ExtractionOptions& options) {
  const bool is_zip = starts_like_zip(download);
  if (is_zip) {
    WEXEN_TRY_STATUS(extract_zip(download, staging, cancel, report, options));
  } else {
    WEXEN_TRY_STATUS(store_download(download, staging, request.url));
  }
  if (auto launch = choose_launch_path(staging, request.launch)) return *launch;
  if (is_zip) return fail("This download has no program to launch for your system");
  return download_file_name(request.url);
}

}  // namespace

Cancellable<library::InstalledGame> verify_and_extract(
    const fs::path& data_dir, const InstallRequest& request, const fs::path& download,
    std::string_view actual_sha256, const CancelFlag& cancel, const ProgressReporter& report,
    const ExtractionOptions& options) {
  report(InstallPhase::verifying, 0, 0);
  // The digest first; nothing is written before it passes.
  const std::string expected = expected_digest(request.sha256);
  if (!expected.empty() && expected != actual_sha256) {
    return fail("The download is corrupted (checksum mismatch). Try again.");
  }
  // A fresh staging folder; a leftover of an earlier failure goes first.
  const fs::path staging = library::staging_dir(data_dir, request.game_id);
  // A leftover that cannot be removed fails the install: unpacking on top of
  // it would make its files part of this game.
  WEXEN_TRY_STATUS(platform::remove_tree(staging));
  WEXEN_TRY_STATUS(platform::create_folders(staging));
  // Unpacking and choosing the program to launch. On failure the staging
  // folder goes; should that fail too, the next install of the game reports
  // it.
  const auto launch = unpack(staging, request, download, cancel, report, options);
  if (!launch) {
    (void)platform::remove_tree(staging);
    return std::unexpected(launch.error());
  }
  // The size the library records for the game. Something in the tree that
  // cannot be measured counts as nothing: a size a little short is better
  // than losing a finished install over it.
  const std::uint64_t size = platform::folder_size(staging).value_or(0);
  // Into place. A failure here leaves the staging folder for the next
  // install to clear.
  const fs::path install_dir = library::install_dir(data_dir, request.game_id, request.version);
  WEXEN_TRY_STATUS(move_into_place(staging, install_dir));
  return library::InstalledGame{
      .game_id = request.game_id,
      .slug = request.slug,
      .title = request.title,
      .version = request.version,
      .install_dir = platform::utf8_from_path(install_dir),
      .launch = *launch,
      .size_on_disk = size,
      .installed_at = platform::now_secs(),
      .last_played = std::nullopt,
  };
}

}  // namespace wexen::install
