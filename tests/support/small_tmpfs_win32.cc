#include "support/small_tmpfs.h"

namespace wexen::test {

// Windows has no tmpfs to mount: the full-disk cases skip with the reason.
SmallTmpfs::SmallTmpfs(std::uint64_t, const char*) : error_("Windows mounts no tmpfs") {}

SmallTmpfs::~SmallTmpfs() = default;

}  // namespace wexen::test
