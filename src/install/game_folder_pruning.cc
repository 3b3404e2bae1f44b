#include "install/game_folder_pruning.h"
#include "platform/path_text.h"

#include <system_error>
#include <vector>

#include "platform/file_tree.h"

namespace wexen::install {

void prune_game_folder(const std::filesystem::path& game_folder, std::string_view keep) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(game_folder, error), end; !error && it != end;
       it.increment(error)) {
    if (platform::utf8_from_path(it->path().filename()) != keep) doomed.push_back(it->path());
  }
  // A link to a folder is removed as the link itself, never followed.
  for (const fs::path& path : doomed) (void)platform::remove_tree(path);
}

}  // namespace wexen::install
