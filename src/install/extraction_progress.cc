#include "install/extraction_progress.h"

#include <chrono>

#include "install/download_archive.h"
#include "install/job_registry.h"

namespace wexen::install {

ProgressReporter make_extraction_reporter(std::shared_ptr<JobRegistry> jobs,
                                          std::shared_ptr<EventSink> events, JobTicket job) {
  using Clock = std::chrono::steady_clock;
  // Shared by every copy of the reporter, so that copies throttle together.
  auto last_report = std::make_shared<Clock::time_point>(Clock::now());
  return [jobs = std::move(jobs), events = std::move(events), job = std::move(job), last_report](
             InstallPhase phase, std::uint64_t received, std::uint64_t total) {
    const auto now = Clock::now();
    if (phase == InstallPhase::extracting && received < total &&
        now - *last_report < kProgressInterval) {
      return;
    }
    *last_report = now;
    update_job(*jobs, events.get(), job, [&](InstallProgress& progress) {
      progress.phase = phase;
      progress.received = received;
      progress.total = total;
    });
  };
}

}  // namespace wexen::install
