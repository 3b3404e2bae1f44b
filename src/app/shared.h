#pragma once

#include <filesystem>

#include "install/install_job.h"
#include "library/library.h"
#include "update/pending_update.h"

namespace wexen::app {

// The one program-wide state record. Built once at start-up and held by
// std::shared_ptr so that background tasks keep it alive until they end.
// Lock order: library before jobs; nobody takes the library lock while
// holding the registry lock.
// Install and update code receive only their own parts of it.
struct Shared {
  explicit Shared(std::filesystem::path dir) : data_dir(std::move(dir)), library(data_dir) {}

  const std::filesystem::path data_dir;  // the application data folder, absolute
  install::JobRegistry jobs;
  library::Library library;
  update::PendingUpdateSlot pending_update;
};

}  // namespace wexen::app
