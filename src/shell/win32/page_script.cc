#include "shell/win32/page_script.h"

#include "app/bridge_script.h"

namespace wexen::shell::win32 {

namespace {

std::string_view script_text(std::string_view name) {
  const app::EmbeddedFile* file = app::find_embedded(page_scripts(), name);
  return file != nullptr ? file->bytes : std::string_view();
}

}  // namespace

std::string page_script() {
  std::string script = "if (window === window.top) {\n";
  // The launcher's side first, so that it listens before the page can post.
  script +=
      app::launcher_side_script(script_text("bridge_relay.js"), script_text("bridge_webview2.js"));
  script += script_text("bridge_page.js");
  script += "\n}\n";
  return script;
}

}  // namespace wexen::shell::win32
