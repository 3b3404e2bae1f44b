#include "app/bridge_script.h"

namespace wexen::app {

std::string launcher_side_script(std::string_view relay, std::string_view shell_side) {
  std::string script = "(() => {\n";
  script += relay;
  script += "\n";
  script += shell_side;
  script += "\n})();\n";
  return script;
}

}  // namespace wexen::app
