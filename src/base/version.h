#pragma once

#include <string_view>

namespace wexen {

// The launcher's own version. It is defined once per program, in a small
// file that CMake writes from the version that program is built as
// (version.cc.in), so that the core, compiled once, reports the version of
// whichever program it is linked into.
extern const std::string_view kAppVersion;

}  // namespace wexen
