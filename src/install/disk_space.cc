/*
 * Checks that the disk holding `folder` has room for `needed` bytes, and otherwise fails with a
 * message naming the action and both sizes.
 */
#include "install/disk_space.h"

#include <string>

#include "platform/free_space.h"
#include "text/byte_size.h"

namespace wexen::install {

Status check_disk_space(const std::filesystem::path& folder, std::uint64_t needed,
                        std::string_view action) {
  const auto free = platform::free_space(folder);
  // When free space cannot be learned, the check passes instead of blocking; equal sizes also
  // pass.
  if (!free || needed <= *free) return {};
  std::string needed_text = text::byte_size_text(needed);
  std::string free_text = text::byte_size_text(*free);
  // Rounded alike, the two would read as if the game fitted.
  if (needed_text == free_text) {
    // Exact counts always differ here, since needed is greater than free.
    needed_text = std::to_string(needed) + " bytes";
    free_text = std::to_string(*free) + " bytes";
  }
  return fail("Not enough disk space to " + std::string(action) + " this game (needs " +
              needed_text + ", " + free_text + " free). Free up some space and try again.");
}

}  // namespace wexen::install
