#include "support/links.h"

namespace wexen::test {

bool running_under_wine() {
  return false;
}

}  // namespace wexen::test
