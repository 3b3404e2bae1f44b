#include "app/load_library.h"

#include "library/library_file_io.h"
#include "library/library_reader.h"
#include "platform/create_folders.h"
#include "platform/folders.h"

namespace wexen::app {

Result<std::shared_ptr<Shared>> load_library(std::string_view app_id) {
  WEXEN_TRY(data_dir, platform::app_data_dir(app_id));
  return load_library_at(*data_dir);
}

Result<std::shared_ptr<Shared>> load_library_at(const std::filesystem::path& data_dir) {
  WEXEN_TRY_STATUS(platform::create_folders(data_dir));
  auto shared = std::make_shared<Shared>(data_dir);
  if (auto bytes = library::read_whole_file(data_dir / "library.json")) {
    if (auto games = library::parse_library(*bytes)) shared->library.games = std::move(*games);
  }
  return shared;
}

}  // namespace wexen::app
