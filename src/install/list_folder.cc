#include "install/list_folder.h"

#include <algorithm>

#include "platform/path_text.h"
#include "text/utf8.h"

namespace wexen::install {

std::vector<FolderEntry> list_folder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<FolderEntry> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::string name = text::utf8_with_replacement(platform::utf8_from_path(it->path().filename()));
    if (name == ".DS_Store" || name == "Thumbs.db" || name == "__MACOSX") continue;
    std::error_code status_error;
    const bool is_folder = fs::is_directory(it->path(), status_error);
    entries.push_back({std::move(name), it->path(), is_folder && !status_error});
  }
  // std::string compares bytes as unsigned values: byte order of the UTF-8 text.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace wexen::install
