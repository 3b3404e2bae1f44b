#include "platform/file_name_rules.h"

namespace wexen::platform {

// Linux names are bytes: every name is its own file.
const FileNameRules& file_name_rules() {
  static constexpr FileNameRules rules{.ignores_case = false, .windows_names = false};
  return rules;
}

}  // namespace wexen::platform
