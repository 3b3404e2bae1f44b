#pragma once

#include <string_view>

namespace wexen::platform {

// What this build of the launcher is and runs on, as the pages see it
// (desktop information) and as the update server keys its installers.
struct PlatformFacts {
  std::string_view os;            // operating system name, lower case
  std::string_view arch;          // processor architecture
  std::string_view platform;      // platform name reported to pages
  std::string_view package_kind;  // the package format this build is shipped as
};

// The facts of this build; each operating system's file supplies its own.
const PlatformFacts& platform_facts();

}  // namespace wexen::platform
