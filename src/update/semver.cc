#include "update/semver.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace wexen::update {
namespace {

// Joins pieces by appending; GCC 12 warns falsely (-Wrestrict) about some
// chains of std::string operator+ with literals.
std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, is_digit);
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// One number of the version core: a non-negative integer without leading
// zeros ("0", or a non-zero digit followed by digits).
// Semantic Versioning 2.0.0, rule 2: https://semver.org/
Result<std::uint64_t> parse_core_number(std::string_view text, std::string_view name) {
  if (text.empty() || !all_digits(text)) {
    return fail(concat({"the ", name, " version must be a number"}));
  }
  if (text.size() > 1 && text.front() == '0') {
    return fail(concat({"the ", name, " version must not have leading zeros"}));
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return fail(concat({"the ", name, " version is too large"}));
    }
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated identifiers of a pre-release (numeric ones without leading
// zeros) or of build metadata (any non-empty run of [0-9A-Za-z-]).
// Semantic Versioning 2.0.0, rules 9 and 10: https://semver.org/
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
  const std::string_view what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> identifiers;
  for (std::string_view part : split_dots(text)) {
    if (part.empty()) return fail(concat({"the ", what, " has an empty identifier"}));
    if (!std::ranges::all_of(part, is_identifier_char)) {
      return fail(concat({"the ", what, " may hold only ASCII letters, digits and \"-\""}));
    }
    if (pre_release && part.size() > 1 && part.front() == '0' && all_digits(part)) {
      return fail("numeric pre-release identifiers must not have leading zeros");
    }
    identifiers.emplace_back(part);
  }
  return identifiers;
}

// Numeric identifiers compare as numbers, without converting them (no
// overflow): with leading zeros dropped the longer one is the larger. Only
// build identifiers may have leading zeros; "01" and "1" are the same number
// and then rank by their text, so that distinct texts never compare equal.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  const auto significant = [](std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
  };
  const std::string_view a_value = significant(a);
  const std::string_view b_value = significant(b);
  if (a_value.size() != b_value.size()) return a_value.size() <=> b_value.size();
  if (auto order = a_value.compare(b_value) <=> 0; order != 0) return order;
  return a.compare(b) <=> 0;
}

// One identifier against another, as Semantic Versioning orders the
// identifiers of pre-releases.
// Semantic Versioning 2.0.0, rule 11: https://semver.org/
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) return compare_numeric(a, b);
  // Numeric identifiers have lower precedence than alphanumeric ones.
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  // Alphanumeric identifiers compare lexically in ASCII order.
  return a.compare(b) <=> 0;
}

// Identifier lists compare left to right; a longer list wins when all the
// identifiers the two share are equal.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  return a.size() <=> b.size();
}

std::string join_dots(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '.';
    out += part;
  }
  return out;
}

}  // namespace

std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out.append("-").append(join_dots(pre_release));
  if (!build.empty()) out.append("+").append(join_dots(build));
  return out;
}

// Semantic Versioning 2.0.0, by the Backus-Naur grammar of valid versions:
// https://semver.org/
Result<SemVer> parse_semver(std::string_view text) {
  if (text.empty()) return fail("the version is empty");
  SemVer version;

  // The build part starts at the first "+"; the pre-release at the first "-"
  // before it (identifiers may contain "-" themselves).
  std::string_view rest = text;
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    WEXEN_TRY(build, parse_identifiers(rest.substr(plus + 1), false));
    version.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    WEXEN_TRY(pre, parse_identifiers(rest.substr(dash + 1), true));
    version.pre_release = std::move(*pre);
    rest = rest.substr(0, dash);
  }

  // What is left is the core: exactly three numbers.
  const std::vector<std::string_view> core = split_dots(rest);
  if (core.size() != 3) return fail("the version must have three numbers: major.minor.patch");
  WEXEN_TRY(major, parse_core_number(core[0], "major"));
  WEXEN_TRY(minor, parse_core_number(core[1], "minor"));
  WEXEN_TRY(patch, parse_core_number(core[2], "patch"));
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

// Precedence by rule 11 of Semantic Versioning 2.0.0, with one addition:
// where two versions are still equal the build metadata decides, although
// rule 10 leaves it out of precedence (see the last step).
// Semantic Versioning 2.0.0, rule 11: https://semver.org/
std::strong_ordering compare_versions(const SemVer& a, const SemVer& b) {
  // Major, minor and patch compare numerically, in that order.
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A pre-release version ranks below the normal version; two
  // pre-releases compare identifier by identifier.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto order = compare_identifiers(a.pre_release, b.pre_release); order != 0) return order;
  // Then the build part, which the standard would ignore: the update server
  // numbers rebuilds of one release there, so "0.1.0+2" follows "0.1.0" and
  // "0.1.0+1".
  return compare_identifiers(a.build, b.build);
}

}  // namespace wexen::update
