#include "url/idna.h"

#include <unicode/uchar.h>
#include <unicode/uidna.h>

#include <memory>

#include "text/utf8.h"
#include "url/code_points.h"
#include "url/idna_mapping_updates.h"
#include "url/punycode.h"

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

// uidna_nameToASCII_UTF8 or uidna_nameToUnicodeUTF8.
using IcuConversion = std::int32_t (*)(const UIDNA*, const char*, std::int32_t, char*, std::int32_t,
                                       UIDNAInfo*, UErrorCode*);

// Runs one ICU conversion with the web's flags; nothing for a failure
// value. CheckHyphens is always false here; VerifyDnsLength follows
// beStrict.
std::optional<std::string> run_uts46(IcuConversion convert, std::string_view input,
                                     bool be_strict) {
  const UIDNA* idna = idna_instance(be_strict);
  if (idna == nullptr || input.size() > static_cast<std::size_t>(INT32_MAX / 4))
    return std::nullopt;
  std::string result(input.size() * 2 + 16, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length =
      convert(idna, input.data(), static_cast<std::int32_t>(input.size()), result.data(),
              static_cast<std::int32_t>(result.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    result.assign(static_cast<std::size_t>(length), '\0');
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    length = convert(idna, input.data(), static_cast<std::int32_t>(input.size()), result.data(),
                     static_cast<std::int32_t>(result.size()), &info, &status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  result.resize(static_cast<std::size_t>(length));

  std::uint32_t errors = info.errors & ~kHyphenErrors;
  if (!be_strict) errors &= ~kDnsLengthErrors;
  if (errors != 0) return std::nullopt;
  return result;
}

// Unified ideographs added after the Unicode version of older ICU releases:
// Extension I (Unicode 15.1) and Extension J (Unicode 17.0). Like every
// unified ideograph they are valid in domain names, strong left-to-right,
// not joining, without mapping, and take no part in normalization.
bool is_newer_unified_ideograph(char32_t cp) {
  return (cp >= 0x2EBF0 && cp <= 0x2EE5D) || (cp >= 0x323B0 && cp <= 0x33479);
}

// Such an ideograph that the system's ICU does not know yet (and would
// refuse as unassigned).
bool is_unknown_to_icu(char32_t cp) {
  return is_newer_unified_ideograph(cp) && u_charType(static_cast<UChar32>(cp)) == U_UNASSIGNED;
}

// ToASCII for input holding ideographs unknown to ICU. Each distinct one is
// replaced by a stand-in that ICU knows and treats in exactly the same way
// (an Extension G ideograph that is not in the input and that no mapping
// produces), ICU maps and checks the result as Unicode, the originals are
// put back, and each non-ASCII label is Punycode-encoded, as ToASCII does.
std::optional<std::string> to_ascii_with_stand_ins(const std::u32string& input, bool be_strict) {
  constexpr char32_t kFirstStandIn = 0x30000;  // CJK UNIFIED IDEOGRAPH EXTENSION G
  std::u32string originals;                    // originals[k] stands in as stand_ins[k]
  std::u32string stand_ins;
  char32_t next_stand_in = kFirstStandIn;
  std::string substituted;
  for (char32_t cp : input) {
    if (!is_unknown_to_icu(cp)) {
      text::append_code_point(substituted, cp);
      continue;
    }
    std::size_t k = originals.find(cp);
    if (k == std::u32string::npos) {
      while (input.find(next_stand_in) != std::u32string::npos) ++next_stand_in;
      originals.push_back(cp);
      stand_ins.push_back(next_stand_in++);
      k = originals.size() - 1;
    }
    text::append_code_point(substituted, stand_ins[k]);
  }

  const std::optional<std::string> mapped =
      run_uts46(&uidna_nameToUnicodeUTF8, substituted, be_strict);
  if (!mapped) return std::nullopt;

  std::string result;
  std::u32string label;
  auto finish_label = [&]() -> bool {
    bool ascii = true;
    for (char32_t cp : label) ascii = ascii && cp < 0x80;
    if (ascii) {
      for (char32_t cp : label) result.push_back(static_cast<char>(cp));
    } else {
      const std::optional<std::string> encoded = punycode_encode(label);
      if (!encoded) return false;
      result += "xn--";
      result += *encoded;
    }
    label.clear();
    return true;
  };
  for (char32_t cp : text::utf8_code_points(*mapped)) {
    if (cp == '.') {
      if (!finish_label()) return std::nullopt;
      result.push_back('.');
      continue;
    }
    const std::size_t k = stand_ins.find(cp);
    label.push_back(k == std::u32string::npos ? cp : originals[k]);
  }
  if (!finish_label()) return std::nullopt;
  return result;
}

// https://www.unicode.org/reports/tr46/#ToASCII
// UTS #46 ToASCII with the web's flags; nothing for a failure value.
std::optional<std::string> uts46_to_ascii(std::string_view domain, bool be_strict) {
  // ICU reads ill-formed UTF-8 as U+FFFD itself; replacing first keeps the
  // behaviour independent of that.
  const std::string input = apply_idna_mapping_updates(text::utf8_with_replacement(domain));
  const std::u32string code_points = text::utf8_code_points(input);
  for (char32_t cp : code_points) {
    if (is_unknown_to_icu(cp)) return to_ascii_with_stand_ins(code_points, be_strict);
  }
  return run_uts46(&uidna_nameToASCII_UTF8, input, be_strict);
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  // UTS #46 ToASCII.
  std::optional<std::string> result = uts46_to_ascii(domain, be_strict);
  // A failure value fails, except that an all-ASCII domain without
  // forbidden code points is taken as it is, lower-cased: browsers load
  // such hosts (bogus "xn--" labels included) and the web depends on it.
  if (!result) {
    if (!be_strict && is_ascii(domain) && !has_forbidden_domain_code_point(domain))
      return ascii_lowercase(domain);
    return std::nullopt;
  }
  if (!be_strict) {
    // An empty result.
    if (result->empty()) return std::nullopt;
    // A forbidden domain code point left in the result.
    if (has_forbidden_domain_code_point(*result)) return std::nullopt;
  }
  // The domain in its ASCII form.
  return result;
}

}  // namespace wexen::url
