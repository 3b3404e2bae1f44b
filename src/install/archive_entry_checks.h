#pragma once

#include <string_view>

namespace wexen::install {

// Whether an archive entry's name could write outside the folder it is
// unpacked into: a NUL, a drive or UNC prefix, a leading separator, or a ".."
// that climbs above the top at any point. "/" and "\" both separate, since
// archives made on Windows may use either.
bool is_unsafe_entry_name(std::string_view name);

// Whether a symbolic-link entry named `entry_name` with target `target` would
// point outside the archive's top folder: empty, NUL, absolute, drive or root
// prefixed, or climbing above the top from the folder that holds the link.
bool is_unsafe_link_target(std::string_view entry_name, std::string_view target);

}  // namespace wexen::install
