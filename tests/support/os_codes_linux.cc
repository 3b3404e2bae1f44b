#include <cerrno>

#include "support/os_codes.h"

namespace wexen::test {

const OsCodes& os_codes() {
  static constexpr OsCodes codes{.missing_file = ENOENT,
                                 .missing_folder = ENOENT,
                                 .access_denied = EACCES,
                                 .exists = EEXIST,
                                 .below_a_file = ENOTDIR,
                                 .is_folder = EISDIR,
                                 .connection_refused = ECONNREFUSED,
                                 .connection_reset = ECONNRESET};
  return codes;
}

const ExpectedFacts& expected_facts() {
  static constexpr ExpectedFacts facts{.os = "linux", .package_kind = "deb"};
  return facts;
}

bool keeps_unix_modes() {
  return true;
}

bool names_are_bytes() {
  return true;
}

}  // namespace wexen::test
