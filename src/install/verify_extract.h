#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "install/install_job.h"
#include "install/install_request.h"
#include "install/progress_reporter.h"
#include "install/stop.h"
#include "install/zip_extraction.h"
#include "library/installed_game.h"

namespace wexen::install {

// Turns a finished download into an installed game: checks its digest
// against the store's, unpacks it (a ZIP archive) or stores it (any other
// file) in the game's staging folder, chooses the program to start, moves
// the staging folder into place as the game's install folder under
// `data_dir` (library/game_paths.h) and measures it. Blocks; runs on a worker thread of the install
// job. Fails with a message for the player, or ends with a cancel when `cancel` stopped it; the
// staging folder is removed on every failure before the final move.
Cancellable<library::InstalledGame> verify_and_extract(
    const std::filesystem::path& data_dir, const InstallRequest& request,
    const std::filesystem::path& download, std::string_view actual_sha256, const CancelFlag& cancel,
    const ProgressReporter& report, const ExtractionOptions& options);

inline Cancellable<library::InstalledGame> verify_and_extract(const std::filesystem::path& data_dir,
                                                              const InstallRequest& request,
                                                              const std::filesystem::path& download,
                                                              std::string_view actual_sha256,
                                                              const CancelFlag& cancel,
                                                              const ProgressReporter& report) {
  return verify_and_extract(data_dir, request, download, actual_sha256, cancel, report, {});
}

}  // namespace wexen::install
