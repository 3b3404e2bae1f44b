#pragma once

#include <string>

namespace wexen::test::e2e {

// Why the end-to-end tests cannot run on this machine ("" when they can):
// they need root (network namespaces) and the tools of the set-up script.
std::string e2e_unavailable_reason();

}  // namespace wexen::test::e2e

// Skips the current test, with the reason, where the world cannot be made.
#define WEXEN_E2E_REQUIRE()                                                      \
  do {                                                                           \
    if (const std::string reason = ::wexen::test::e2e::e2e_unavailable_reason(); \
        !reason.empty()) {                                                       \
      GTEST_SKIP() << reason;                                                    \
    }                                                                            \
  } while (false)
