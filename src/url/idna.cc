#include "url/idna.h"

#include <unicode/uidna.h>

#include <memory>

#include "url/code_points.h"
#include "url/idna_mapping_updates.h"
#include "url/utf8.h"

namespace wexen::url {
namespace {

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using IdnaHandle = std::unique_ptr<UIDNA, IdnaCloser>;

// The options for CheckBidi = true, CheckJoiners = true,
// Transitional_Processing = false and, when strict, UseSTD3ASCIIRules.
// CheckHyphens and VerifyDnsLength have no option bit: ICU always checks
// them and reports them as the error bits below.
std::uint32_t idna_options(bool be_strict) {
  std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                          UIDNA_NONTRANSITIONAL_TO_UNICODE;
  if (be_strict) options |= UIDNA_USE_STD3_RULES;
  return options;
}

// An ICU UTS #46 instance is immutable once made and safe to share between
// threads; one for each strictness lives for the whole process.
const UIDNA* idna_instance(bool be_strict) {
  static const IdnaHandle lenient = [] {
    UErrorCode status = U_ZERO_ERROR;
    return IdnaHandle(uidna_openUTS46(idna_options(false), &status));
  }();
  static const IdnaHandle strict = [] {
    UErrorCode status = U_ZERO_ERROR;
    return IdnaHandle(uidna_openUTS46(idna_options(true), &status));
  }();
  return be_strict ? strict.get() : lenient.get();
}

// Errors that exist only because of CheckHyphens (false for the web).
constexpr std::uint32_t kHyphenErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
// Errors that exist only because of VerifyDnsLength (false unless strict).
constexpr std::uint32_t kDnsLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

bool is_ascii(std::string_view text) {
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) > 0x7F) return false;
  }
  return true;
}

bool has_forbidden_domain_code_point(std::string_view text) {
  for (char ch : text) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch))) return true;
  }
  return false;
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(to_ascii_lower(static_cast<unsigned char>(ch)));
  return out;
}

// UTS #46 ToASCII with the web's flags; nothing for a failure value.
std::optional<std::string> uts46_to_ascii(std::string_view domain, bool be_strict) {
  const UIDNA* idna = idna_instance(be_strict);
  if (idna == nullptr) return std::nullopt;
  // ICU reads ill-formed UTF-8 as U+FFFD itself; replacing first keeps the
  // behaviour independent of that.
  const std::string input = apply_idna_mapping_updates(utf8_with_replacement(domain));
  if (input.size() > static_cast<std::size_t>(INT32_MAX / 4)) return std::nullopt;

  std::string result(input.size() * 2 + 16, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = uidna_nameToASCII_UTF8(
      idna, input.data(), static_cast<std::int32_t>(input.size()), result.data(),
      static_cast<std::int32_t>(result.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    result.assign(static_cast<std::size_t>(length), '\0');
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    length = uidna_nameToASCII_UTF8(idna, input.data(), static_cast<std::int32_t>(input.size()),
                                    result.data(), static_cast<std::int32_t>(result.size()), &info,
                                    &status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  result.resize(static_cast<std::size_t>(length));

  // CheckHyphens is always false here; VerifyDnsLength follows beStrict.
  std::uint32_t errors = info.errors & ~kHyphenErrors;
  if (!be_strict) errors &= ~kDnsLengthErrors;
  if (errors != 0) return std::nullopt;
  return result;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  // 1. UTS #46 ToASCII.
  std::optional<std::string> result = uts46_to_ascii(domain, be_strict);
  // 2. A failure value fails, except that an all-ASCII domain without
  // forbidden code points is taken as it is, lower-cased: browsers load
  // such hosts (bogus "xn--" labels included) and the web depends on it.
  if (!result) {
    if (!be_strict && is_ascii(domain) && !has_forbidden_domain_code_point(domain))
      return ascii_lowercase(domain);
    return std::nullopt;
  }
  if (!be_strict) {
    // 3.1. An empty result.
    if (result->empty()) return std::nullopt;
    // 3.2. A forbidden domain code point left in the result.
    if (has_forbidden_domain_code_point(*result)) return std::nullopt;
  }
  // 4.
  return result;
}

}  // namespace wexen::url
