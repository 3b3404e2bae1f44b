#include "install/run_install.h"

#include <exception>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include "install/download_archive.h"
#include "install/extraction_progress.h"
#include "install/game_folder_pruning.h"
#include "install/job_registry.h"
#include "install/verify_extract.h"
#include "library/game_paths.h"
#include "library/library_records.h"

namespace wexen::install {
namespace {

// Text of an exception that escaped a step, kept to one line for the page.
std::string describe_exception(std::exception_ptr thrown) {
  std::string text = "The install stopped unexpectedly";
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& e) {
    text += ": ";
    text += e.what();
  } catch (...) {
  }
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Runs verify_and_extract on a worker thread and waits for it. A worker that
// throws, or cannot be started, ends the job with a one-line description.
Cancellable<library::InstalledGame> verify_and_extract_on_worker(const InstallContext& context,
                                                                 const InstallRequest& request,
                                                                 const DownloadedArchive& download,
                                                                 const JobTicket& job) {
  try {
    auto worker = std::async(std::launch::async, [&context, request, &download, &job] {
      const ProgressReporter report = make_extraction_reporter(context.jobs, context.events, job);
      return verify_and_extract(context.library->data_dir, request, download.file, download.sha256,
                                job.cancel, report);
    });
    return worker.get();
  } catch (...) {
    return fail(describe_exception(std::current_exception()));
  }
}

// Download, digest check, extraction and the library record; `temp_file`
// is set once the download has named it.
Cancellable<library::InstalledGame> install(const InstallContext& context,
                                            const InstallRequest& request, const JobTicket& job,
                                            std::optional<std::filesystem::path>& temp_file) {
  const std::filesystem::path& data_dir = context.library->data_dir;
  const DownloadProgress progress = [&](std::uint64_t received, std::uint64_t total) {
    update_job(*context.jobs, context.events.get(), job, [&](InstallProgress& p) {
      p.received = received;
      p.total = total;
    });
  };
  WEXEN_TRY(download, download_archive(data_dir, request, job.cancel, progress, context.settings,
                                       context.download, temp_file));

  auto installed = verify_and_extract_on_worker(context, request, *download, job);
  if (!installed) return installed;

  WEXEN_TRY_STATUS(library::record_install(*context.library, *installed));
  prune_game_folder(library::game_dir(data_dir, request.game_id), request.version.str());
  return installed;
}

}  // namespace

void run_install(const InstallContext& context, const InstallRequest& request,
                 const JobTicket& job) {
  std::optional<std::filesystem::path> temp_file;
  Cancellable<library::InstalledGame> outcome;
  try {
    outcome = install(context, request, job, temp_file);
  } catch (...) {
    // Nothing may end the process from a detached job.
    outcome = fail(describe_exception(std::current_exception()));
  }

  // The temporary file goes whatever happened.
  if (temp_file) {
    std::error_code ignored;
    std::filesystem::remove(*temp_file, ignored);
  }

  // The job's final phase: done, cancelled or the error.
  update_job(*context.jobs, context.events.get(), job, [&](InstallProgress& p) {
    if (outcome) {
      p.phase = InstallPhase::done;
      p.received = p.total;
    } else if (outcome.error().cancelled()) {
      p.phase = InstallPhase::cancelled;
    } else {
      p.phase = InstallPhase::error;
      p.error = outcome.error().message();
    }
  });
}

Status start_install(const InstallContext& context, InstallRequest request) {
  WEXEN_TRY(job, register_job(*context.jobs, request));
  try {
    std::thread([context, request = std::move(request), job = *job] {
      run_install(context, request, job);
    }).detach();
  } catch (const std::system_error& e) {
    // Without a thread the job would stay downloading for ever; end it.
    update_job(*context.jobs, context.events.get(), *job, [&](InstallProgress& p) {
      p.phase = InstallPhase::error;
      p.error = std::string("The install could not start: ") + e.what();
    });
  }
  return {};
}

}  // namespace wexen::install
