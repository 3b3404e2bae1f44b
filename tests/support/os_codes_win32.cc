#include <windows.h>

#include "support/os_codes.h"

namespace wexen::test {

const OsCodes& os_codes() {
  static constexpr OsCodes codes{.missing_file = ERROR_FILE_NOT_FOUND,
                                 .missing_folder = ERROR_PATH_NOT_FOUND,
                                 .access_denied = ERROR_ACCESS_DENIED,
                                 .exists = ERROR_ALREADY_EXISTS,
                                 // The folder above it cannot be made: the file is there.
                                 .below_a_file = ERROR_ALREADY_EXISTS,
                                 .is_folder = ERROR_ACCESS_DENIED,
                                 .connection_refused = WSAECONNREFUSED,
                                 .connection_reset = WSAECONNRESET};
  return codes;
}

const ExpectedFacts& expected_facts() {
  static constexpr ExpectedFacts facts{.os = "windows", .package_kind = "msi"};
  return facts;
}

bool keeps_unix_modes() {
  return false;
}

bool names_are_bytes() {
  return false;
}

}  // namespace wexen::test
