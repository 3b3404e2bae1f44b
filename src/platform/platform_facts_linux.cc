#include "platform/platform_facts.h"

namespace wexen::platform {

// The Linux build is an x86-64 program shipped as a Debian package.
const PlatformFacts& platform_facts() {
  static constexpr PlatformFacts facts{
      .os = "linux", .arch = "x86_64", .platform = "linux", .package_kind = "deb"};
  return facts;
}

}  // namespace wexen::platform
