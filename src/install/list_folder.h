#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wexen::install {

struct FolderEntry {
  std::string name;  // UTF-8; bytes that are not get U+FFFD
  std::filesystem::path path;
  bool is_folder = false;  // follows links; false when the metadata cannot be read

  bool operator==(const FolderEntry&) const = default;
};

// The entries of a folder sorted by the bytes of their names, without the
// clutter other systems leave in archives (".DS_Store", "Thumbs.db",
// "__MACOSX"). A folder that cannot be read lists as empty and entries that
// cannot be read are left out: the listing only guides the launch choice.
std::vector<FolderEntry> list_folder(const std::filesystem::path& folder);

}  // namespace wexen::install
