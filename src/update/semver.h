#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace wexen::update {

// A semantic version 2.0.0: MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD].
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, in order
  std::vector<std::string> build;        // build metadata identifiers, in order

  std::string to_string() const;
};

// Parses the whole text by the grammar of semantic versioning: no leading
// "v", no surrounding spaces, no leading zeros in numeric identifiers.
// Failure: a reason such as "the version must have three numbers".
Result<SemVer> parse_semver(std::string_view text);

// The order of releases: major, minor, patch, then pre-release (a version
// without one ranks higher), then the build part (a version with one ranks
// higher; its identifiers compare like those of a pre-release, numbers as
// numbers). Equal only for the same text.
std::strong_ordering compare_versions(const SemVer& a, const SemVer& b);

}  // namespace wexen::update
