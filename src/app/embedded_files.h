#pragma once

#include <span>
#include <string_view>

namespace wexen::app {

// A file compiled into the program: its base name and its bytes.
struct EmbeddedFile {
  std::string_view name;
  std::string_view bytes;
};

// The launcher's own pages (the offline page and its assets), from ui/.
std::span<const EmbeddedFile> ui_assets();

// The file called `name`, or nullptr.
const EmbeddedFile* find_embedded(std::span<const EmbeddedFile> files, std::string_view name);

}  // namespace wexen::app
