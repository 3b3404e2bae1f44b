#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "app/shared.h"
#include "base/result.h"

namespace wexen::app {

// The library step of start-up: resolves the application data folder of
// `app_id`, then does what load_library_at does. Fails only when the folder
// cannot be resolved or created (the caller prints "Failed to setup app: "
// followed by the message).
Result<std::shared_ptr<Shared>> load_library(std::string_view app_id);

// Creates the data folder with its parents (failure: the OS error text),
// reads library.json from it and builds Shared. A missing, unreadable or
// invalid file silently gives an empty library and is left untouched.
Result<std::shared_ptr<Shared>> load_library_at(const std::filesystem::path& data_dir);

}  // namespace wexen::app
