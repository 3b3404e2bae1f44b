#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/single_instance.h"

namespace wexen::app {

// Starts the launcher that an update has just installed, in place of this
// one: gives the single-instance key up first, or the new launcher would
// find it taken, hand over to this one and end; then starts `program` (the
// program file read at start, which the update replaced) with `arguments`,
// detached. Success means this launcher must now end with exit code 0.
// When the program cannot be started, the key is taken back and the call
// fails with the OS error text of the start, and this launcher runs on as
// the one instance; should another start have taken the key meanwhile, the
// call succeeds, so that only that one runs. `guard` may be null (a
// launcher running unguarded).
Status start_updated_launcher(platform::InstanceGuard* guard, const std::filesystem::path& program,
                              const std::vector<std::string>& arguments);

}  // namespace wexen::app
