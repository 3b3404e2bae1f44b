#pragma once

#include <span>
#include <string_view>

namespace wexen::shell {

// A file compiled into the program: its base name and its bytes.
struct EmbeddedFile {
  std::string_view name;
  std::string_view bytes;
};

// The launcher's own pages (the offline page and its assets).
std::span<const EmbeddedFile> ui_assets();

// The scripts that the shell injects into the window's pages.
std::span<const EmbeddedFile> page_scripts();

// The file called `name`, or nullptr.
const EmbeddedFile* find_embedded(std::span<const EmbeddedFile> files, std::string_view name);

}  // namespace wexen::shell
