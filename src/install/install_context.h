#pragma once

#include <memory>

#include "base/event_sink.h"
#include "base/settings.h"
#include "install/download_archive.h"
#include "install/install_job.h"
#include "library/library.h"

namespace wexen::install {

// What an install job holds of the running launcher: the job registry, the
// library and the event sink (all kept alive by the job until it ends), the
// built-in settings and how downloads reach their servers.
struct InstallContext {
  std::shared_ptr<JobRegistry> jobs;
  std::shared_ptr<library::Library> library;
  std::shared_ptr<EventSink> events;
  Settings settings;
  DownloadOptions download;
};

}  // namespace wexen::install
