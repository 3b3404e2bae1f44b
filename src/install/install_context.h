#pragma once

#include <memory>

#include "base/event_sink.h"
#include "base/settings.h"
#include "install/download_archive.h"
#include "library/shared.h"

namespace wexen {

// What an install job holds of the running launcher: the state record and
// the event sink (both kept alive by the job until it ends), the built-in
// settings and how downloads reach their servers.
struct InstallContext {
  std::shared_ptr<Shared> shared;
  std::shared_ptr<EventSink> events;
  Settings settings;
  DownloadOptions download;
};

}  // namespace wexen
