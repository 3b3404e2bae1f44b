#include "library/save_library.h"

#include "library/library_file_io.h"
#include "library/library_writer.h"
#include "platform/create_folders.h"

namespace wexen::library {

Status save_library(const std::filesystem::path& data_dir, const LibraryMap& games) {
  if (auto made = platform::create_folders(data_dir); !made) return made;
  const std::string text = library_text(games);
  const std::filesystem::path temporary = data_dir / "library.json.tmp";
  // The data reaches the disk before the rename, and the rename reaches it
  // after: a crash or power loss at any moment leaves a complete file.
  if (auto written = write_file_synced(temporary, text); !written) return written;
  if (auto moved = replace_file(temporary, data_dir / "library.json"); !moved) return moved;
  sync_folder(data_dir);
  return {};
}

}  // namespace wexen::library
