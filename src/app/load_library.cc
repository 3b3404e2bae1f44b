#include "app/load_library.h"

#include "library/library_file_io.h"
#include "library/library_reader.h"
#include "platform/create_folders.h"
#include "platform/folders.h"

namespace wexen::app {

Result<std::shared_ptr<Shared>> load_library(std::string_view app_id) {
  auto data_dir = platform::app_data_dir(app_id);
  if (!data_dir) return fail(data_dir.error());
  return load_library_at(*data_dir);
}

Result<std::shared_ptr<Shared>> load_library_at(const std::filesystem::path& data_dir) {
  if (auto made = platform::create_folders(data_dir); !made) return fail(made.error());
  auto shared = std::make_shared<Shared>(data_dir);
  if (auto bytes = library::read_whole_file(data_dir / "library.json")) {
    if (auto games = library::parse_library(*bytes)) shared->library.games = std::move(*games);
  }
  return shared;
}

}  // namespace wexen::app
