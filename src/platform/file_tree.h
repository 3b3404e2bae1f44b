#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace wexen::platform {

// Whole folder trees, walked with a small fixed number of open descriptors
// however deep they go, so that any tree an archive can lay out can also be
// measured and removed. A symbolic link is always taken as itself, never
// followed. Failures carry the system's error text.

// Removes `path` with everything inside it; a file or a link is removed
// alone. A path that does not exist is already removed. Stops at the first
// failure: what was removed before it stays removed.
Status remove_tree(const std::filesystem::path& path);

// The bytes of all files under `path`, or of `path` itself when it is not a
// folder (a link counts the length of its target text). Fails only when
// `path` itself cannot be looked at; below it, an entry that cannot be
// measured and a folder that cannot be read count as nothing: a measured
// size a little short beats no size at all.
Result<std::uint64_t> folder_size(const std::filesystem::path& path);

}  // namespace wexen::platform
