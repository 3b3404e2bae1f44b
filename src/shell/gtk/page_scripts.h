#pragma once

#include <span>

#include "app/embedded_files.h"

namespace wexen::shell {

// The scripts that this shell injects into the window's pages (scripts/).
std::span<const app::EmbeddedFile> page_scripts();

}  // namespace wexen::shell
