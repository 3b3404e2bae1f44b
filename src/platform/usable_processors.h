#pragma once

namespace wexen::platform {

// How many processors this process may run on: those of its affinity mask
// (taskset, a container's CPU set), which can be far fewer than the machine
// has. Never less than one.
unsigned usable_processors();

}  // namespace wexen::platform
