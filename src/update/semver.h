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

// Precedence: major, minor, patch, then pre-release (a version without one
// ranks higher). Build metadata does not take part, so "1.0.0+a" and
// "1.0.0+b" are equivalent.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace wexen::update
