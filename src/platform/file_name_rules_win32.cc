#include "platform/file_name_rules.h"

namespace wexen::platform {

// NTFS compares names without regard to case, and the Win32 name rules
// apply to every path the launcher opens.
const FileNameRules& file_name_rules() {
  static constexpr FileNameRules rules{.ignores_case = true, .windows_names = true};
  return rules;
}

}  // namespace wexen::platform
