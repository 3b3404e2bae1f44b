#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wexen::library {

// One installed game: a record of the library and of library.json, members
// in the order in which they are stored and written.
struct InstalledGame {
  std::string game_id;                       // "gameId"
  std::string slug;                          // "slug"
  std::string title;                         // "title"
  std::string version;                       // "version"
  std::string install_dir;                   // "installDir", informational only
  std::string launch;                        // "launch", relative path of plain names joined by "/"
  std::uint64_t size_on_disk = 0;            // "sizeOnDisk", bytes
  std::uint64_t installed_at = 0;            // "installedAt", seconds since the Unix epoch
  std::optional<std::uint64_t> last_played;  // "lastPlayed", seconds since the Unix epoch

  bool operator==(const InstalledGame&) const = default;
};

}  // namespace wexen::library
