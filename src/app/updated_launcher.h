#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/single_instance.h"

namespace wexen::app {

// Starts the launcher that an update has just installed, in place of this
// one (which the caller then ends with exit code 0): gives the
// single-instance key up first, or the new launcher would find it taken,
// hand over to this one and end; then starts `program` (the program file
// read at start, which the update replaced) with `arguments`, detached.
// `guard` may be null (a launcher running unguarded).
// Failure: the OS error text of the start.
Status start_updated_launcher(platform::InstanceGuard* guard, const std::filesystem::path& program,
                              const std::vector<std::string>& arguments);

}  // namespace wexen::app
