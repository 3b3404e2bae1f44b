#include "shell/win32/page_script.h"

namespace wexen::shell::win32 {

std::string page_script() {
  std::string script = "if (window === window.top) {\n";
  // This shell's side first, so that it listens before the page can post.
  for (const char* name : {"bridge_webview2.js", "bridge_page.js"}) {
    if (const app::EmbeddedFile* file = app::find_embedded(page_scripts(), name)) {
      script += file->bytes;
      script += "\n";
    }
  }
  script += "}\n";
  return script;
}

}  // namespace wexen::shell::win32
