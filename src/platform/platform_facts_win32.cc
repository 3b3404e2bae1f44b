#include "platform/platform_facts.h"

namespace wexen::platform {

// The Windows build is an x86-64 program shipped as an MSI package.
const PlatformFacts& platform_facts() {
  static constexpr PlatformFacts facts{
      .os = "windows", .arch = "x86_64", .platform = "windows", .package_kind = "msi"};
  return facts;
}

}  // namespace wexen::platform
