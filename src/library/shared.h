#pragma once

#include <filesystem>

#include "install/install_job.h"
#include "library/library.h"
#include "update/pending_update.h"

namespace wexen {

// The one program-wide state record. Built once at start-up and held by
// std::shared_ptr so that background tasks keep it alive until they end.
// Lock order: library before jobs; nobody takes the library lock while
// holding the registry lock.
struct Shared {
  explicit Shared(std::filesystem::path dir) : data_dir(std::move(dir)) {}

  const std::filesystem::path data_dir;  // the application data folder, absolute
  JobRegistry jobs;
  Library library;
  PendingUpdateSlot pending_update;
};

}  // namespace wexen
