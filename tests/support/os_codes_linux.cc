#include <cerrno>

#include "support/os_codes.h"

namespace wexen::test {

const OsCodes& os_codes() {
  static constexpr OsCodes codes{
      .missing_file = ENOENT, .missing_folder = ENOENT, .access_denied = EACCES};
  return codes;
}

bool keeps_unix_modes() {
  return true;
}

}  // namespace wexen::test
