#pragma once

#include <memory>
#include <string>

#include "base/event_sink.h"
#include "install/install_job.h"
#include "install/progress_reporter.h"

namespace wexen::install {

// The reporter handed to verify_and_extract for one job. Every report sets
// the job's phase and counters, except that an extracting report short of
// its total is dropped when the last forwarded one is less than 150 ms old.
// Make it when the worker starts: that moment counts as the last report.
ProgressReporter make_extraction_reporter(std::shared_ptr<JobRegistry> jobs,
                                          std::shared_ptr<EventSink> events, JobTicket job);

}  // namespace wexen::install
