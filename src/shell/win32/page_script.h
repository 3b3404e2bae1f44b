#pragma once

#include <span>
#include <string>

#include "app/embedded_files.h"

namespace wexen::shell::win32 {

// The scripts that this shell gives the window's pages (../scripts/ and
// scripts/), compiled into the program.
std::span<const app::EmbeddedFile> page_scripts();

// The script added to every document of the web view: window.wexen and
// this shell's side of the bridge, in the top document only (WebView2 adds
// it to frames too; a frame has no bridge).
std::string page_script();

}  // namespace wexen::shell::win32
