#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace wexen::library {

// The few file operations behind library.json, with the operating system's
// own error texts.

// Writes the bytes to a new file of that name and waits until they are on
// the disk, so that a rename that follows never exposes a file whose data was
// still in the cache when the power went. Whatever had the name before (a
// stale file, a symbolic link) is removed first, never written through: the
// file is always created new.
Status write_file_synced(const std::filesystem::path& file, std::string_view bytes);

// Moves `from` over `to` in one step, replacing `to`.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes a rename inside the folder durable. Best effort: by the time it runs
// the new file is already complete and in place.
void sync_folder(const std::filesystem::path& folder);

// The whole content of the file, or nothing when it cannot be opened or read
// or is not a regular file (a pipe or a device is never waited on).
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace wexen::library
