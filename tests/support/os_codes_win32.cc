#include <windows.h>

#include "support/os_codes.h"

namespace wexen::test {

const OsCodes& os_codes() {
  static constexpr OsCodes codes{.missing_file = ERROR_FILE_NOT_FOUND,
                                 .missing_folder = ERROR_PATH_NOT_FOUND,
                                 .access_denied = ERROR_ACCESS_DENIED};
  return codes;
}

bool keeps_unix_modes() {
  return false;
}

}  // namespace wexen::test
