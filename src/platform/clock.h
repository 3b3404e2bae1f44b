#pragma once

#include <cstdint>

namespace wexen::platform {

// Wall-clock time in whole seconds since 1970-01-01 00:00:00 UTC, the unit of
// every stored time stamp; a clock set before 1970 gives 0.
std::uint64_t now_secs();

}  // namespace wexen::platform
